#pragma once
// The fixed table of the object model's classes. Instance::isKnownClass and
// Instance::classIsA (declared with Instance) are its queries.
#include <map>
#include <string>

namespace zan {

// Class name to base class name, for the 72 classes; the root "Instance"
// has the empty base. Built on first use, never changed.
const std::map<std::string, std::string>& classTable();

}  // namespace zan

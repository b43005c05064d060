#pragma once
// The properties each class of the class table starts with.
#include <map>
#include <string>

#include "core/value.h"

namespace zan {

// The default property map of a new instance of the class; empty for the
// classes that have none and for names missing from the class table.
const std::map<std::string, Value>& defaultProperties(const std::string& className);

}  // namespace zan

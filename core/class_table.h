#pragma once
// The fixed table of the object model's classes: each class's base, its
// ancestry resolved once into a set of class ids, and the rules a class adds
// to writes of some of its properties. Instance::isKnownClass and
// Instance::classIsA (declared with Instance) are its queries by name.
#include <bitset>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "core/class_rules.h"

namespace zan {

constexpr std::size_t kClassCount = 72;

struct ClassInfo {
    std::string name;
    std::size_t id = 0;                // its place in the table, below kClassCount
    std::bitset<kClassCount> kinds;    // its own id and those of all its bases
    // What replaces the plain store of Instance::set for these property
    // names; empty for most classes.
    std::map<std::string, PropertyRule, std::less<>> rules;

    bool isA(const ClassInfo& base) const { return kinds.test(base.id); }
    // The rule for writes of key, or null.
    PropertyRule ruleFor(const std::string& key) const {
        if (rules.empty()) return nullptr;
        const auto found = rules.find(key);
        return found == rules.end() ? nullptr : found->second;
    }
};

// Class name to base class name, for the 72 classes; the root "Instance"
// has the empty base. Built on first use, never changed.
const std::map<std::string, std::string>& classTable();

// The class of that name, or null for a name missing from the table. The
// record lives as long as the program.
const ClassInfo* findClass(std::string_view name);

}  // namespace zan

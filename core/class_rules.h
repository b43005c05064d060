#pragma once
// Rules that one class adds to property writes, kept beside the class table
// instead of inside the setter every class goes through: a humanoid keeps
// its health within its limits and reports damage and death.
#include <cstdint>
#include <map>
#include <string>

#include "core/value.h"

namespace zan {

class Instance;

// Write access to an instance's property map, handed to a class rule by
// Instance::set. Storing counts in the instance's properties revision and
// fires nothing: the rule fires the events itself.
class PropertyStore {
public:
    // Stores the value under key; false (and nothing stored) when the stored
    // value already equals it. One lookup of the key.
    bool put(const std::string& key, Value value);

private:
    friend class Instance;
    PropertyStore(std::map<std::string, Value>& properties, std::uint64_t& revision)
        : properties_(properties), revision_(revision) {}
    std::map<std::string, Value>& properties_;
    std::uint64_t& revision_;
};

// Does what Instance::set does for a property a class governs: adjusts the
// value, stores it through the store and fires Changed(key) and whatever
// else the class reports.
using PropertyRule = void (*)(Instance& instance, const std::string& key, Value value, PropertyStore& store);

// A Humanoid's Health and MaxHealth: Health is clamped to 0..MaxHealth,
// MaxHealth kept at least 1 (pulling Health down with it), and a change of
// either fires, after Changed, HealthChanged(health), and Died (the
// TouchEnded member) when health falls from above 0 to 0 or below.
void humanoidHealthRule(Instance& humanoid, const std::string& key, Value value, PropertyStore& store);

}  // namespace zan

/*
 * Stores property values with change detection and applies the humanoid's health limits, firing
 * events once the store is up to date.
 */
#include "core/class_rules.h"

#include "core/instance.h"

namespace zan {

bool PropertyStore::put(const std::string& key, Value value) {
    // One lookup finds or creates the entry. A new key counts as a change even if the value equals
    // a default-constructed one.
    const auto [entry, added] = properties_.try_emplace(key);
    if (!added && valuesEqual(entry->second, value)) return false;
    entry->second = std::move(value);
    ++revision_;
    return true;
}

void humanoidHealthRule(Instance& humanoid, const std::string& key, Value value, PropertyStore& store) {
    const bool health = key == "Health";
    // Values that are not numbers skip the limits and are stored as they are.
    if (double* v = std::get_if<double>(&value)) {
        if (health) {
            if (*v < 0) *v = 0;
            const double maxHealth = humanoid.number("MaxHealth", 100);
            if (*v > maxHealth) *v = maxHealth;
        } else if (!(*v > 1)) {
            *v = 1;
        }
    }
    const double healthBefore = humanoid.number("Health", 100);
    if (!store.put(key, std::move(value))) return;
    if (!health) {
        const double maxHealth = humanoid.number("MaxHealth", 100);
        // With Health 80, setting MaxHealth to 50 stores Health 50 too; Changed fires for
        // MaxHealth alone, then HealthChanged(50).
        if (humanoid.number("Health", 100) > maxHealth) store.put("Health", Value(maxHealth));
    }

    const std::shared_ptr<Instance> self = humanoid.shared_from_this();  // alive through the events below
    humanoid.Changed.fire({Value(key)});
    const double healthAfter = humanoid.number("Health", 100);
    if (!(healthAfter == healthBefore)) humanoid.HealthChanged.fire({Value(healthAfter)});
    if (healthBefore > 0 && healthAfter <= 0) humanoid.TouchEnded.fire({});  // the Died event
}

}  // namespace zan

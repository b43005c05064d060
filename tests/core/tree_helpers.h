#pragma once
// Test helpers for instance trees: making parented instances, and an event
// log that records events as lines such as "Parent.ChildAdded(Child)".
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/instance.h"

namespace zan::test {

// A new instance of the class, parented when a parent is given.
inline std::shared_ptr<Instance> make(const std::string& className, const std::string& name,
                                      const std::shared_ptr<Instance>& parent = nullptr) {
    auto inst = Instance::create(className, name);
    if (parent) inst->setParent(parent);
    return inst;
}

class EventLog {
public:
    // Every event of the instance, labelled with its current name. The
    // listeners refer to this log, which must outlive their fires.
    void watch(const std::shared_ptr<Instance>& inst) {
        const std::pair<const char*, Signal Instance::*> events[] = {
            {"ChildAdded", &Instance::ChildAdded},     {"ChildRemoved", &Instance::ChildRemoved},
            {"Changed", &Instance::Changed},           {"Destroying", &Instance::Destroying},
            {"AttributeChanged", &Instance::AttributeChanged}, {"Died", &Instance::TouchEnded},
            {"HealthChanged", &Instance::HealthChanged}, {"Equipped", &Instance::Equipped},
            {"Unequipped", &Instance::Unequipped},     {"Activated", &Instance::Activated},
            {"Deactivated", &Instance::Deactivated},
        };
        for (const auto& [event, member] : events) {
            (inst.get()->*member).connect([this, label = inst->name() + "." + event](const std::vector<Value>& args) {
                std::string line = label + "(";
                for (std::size_t i = 0; i < args.size(); ++i) line += (i ? ", " : "") + toString(args[i]);
                lines.push_back(line + ")");
            });
        }
    }

    // The lines so far, and a fresh start.
    std::vector<std::string> take() { return std::exchange(lines, {}); }

    std::vector<std::string> lines;
};

}  // namespace zan::test

#pragma once
// Which instances a built-in event or method is offered on, as a column the
// event and method tables share.
#include <cstdint>

#include "core/class_table.h"
#include "core/instance.h"

namespace zan {

// All instances, those of exactly one class, or those of a class and of the
// classes deriving from it.
enum class Gate : std::uint8_t { any, exactly, kindOf };

// A gate with its class resolved once; the class is null for any.
struct ClassGate {
    Gate gate = Gate::any;
    const ClassInfo* cls = nullptr;

    // className names a class of the table, or is null for Gate::any.
    static ClassGate resolve(Gate gate, const char* className) {
        return {gate, className ? findClass(className) : nullptr};
    }

    bool admits(const Instance& instance) const {
        switch (gate) {
            case Gate::any: return true;
            case Gate::exactly: return instance.classInfo() == cls;
            case Gate::kindOf: return instance.isA(*cls);
        }
        return false;
    }
};

}  // namespace zan

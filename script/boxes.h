#pragma once
// How an instance, an event and a connection reach a script: tagged userdata
// ("boxes") holding shared references, released by the box's destructor
// when the script state collects it. Every push makes a new box.
#include <memory>
#include <string>
#include <string_view>

#include "core/instance.h"
#include "core/signal.h"
#include "core/value.h"
#include "script/luau_api.h"
#include "script/outside_memory.h"

namespace zan {

struct InstBox {
    std::shared_ptr<Instance> instance;
};

struct SigBox {
    Signal* signal = nullptr;         // a member of owner, or one of the host's own signals
    std::shared_ptr<Instance> owner;  // keeps the signal alive; empty for the host's signals
    std::shared_ptr<const CountedText> filter;  // a property name, shared with the connections; null for none
};

struct ConnBox {
    Signal* signal = nullptr;  // null once disconnected
    int id = 0;
    std::shared_ptr<Instance> owner;
};

// Registers the metatables "Instance", "Signal" and "Connection", in this
// order, and the destructors of the three boxes.
void registerBoxes(lua_State* L);

// Pushes a new box of the instance, or nil for an empty pointer.
void pushInstance(lua_State* L, const std::shared_ptr<Instance>& instance);
// Pushes a new signal box with no filter.
void newUd(lua_State* L, Signal* signal, const std::shared_ptr<Instance>& owner);
// Pushes a new signal box that passes only fires whose first value is the
// property name filter (none when it is empty). The name counts in the
// scripts' memory; Luau's out-of-memory error when it does not fit.
void pushFilteredSignal(lua_State* L, Signal* signal, const std::shared_ptr<Instance>& owner, std::string_view filter);

// The box at index, or null when the value there is not an Instance box.
const InstBox* instanceBox(lua_State* L, int index);

// The instance of the Instance box at index; raises Luau's type error for
// that argument otherwise. The copy keeps the instance alive while the
// binding runs.
std::shared_ptr<Instance> checkInstance(lua_State* L, int index);

// Pushes the script value of a property value; an expired reference is nil.
void pushValue(lua_State* L, const Value& value);

}  // namespace zan

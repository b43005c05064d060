#pragma once
// The scripts' view of an instance: member reads and writes by name, the
// methods every instance offers, its events, and the global Instance.new.
#include <map>
#include <string>
#include <vector>

#include "core/value.h"
#include "script/luau_api.h"

namespace zan {

// The entries of the Instance metatable.
int instIndex(lua_State* L);
int instNewIndex(lua_State* L);
int instToString(lua_State* L);
int instEq(lua_State* L);

// Instance.new(className [, parent]).
int instNew(lua_State* L);

// The methods every instance offers, by name; built on first use.
const std::map<std::string, lua_CFunction>& methods();

// The property values of the arguments from index `first` to the last one
// passed, in place: nil and values without a property form become nothing.
std::vector<Value> remoteArgs(lua_State* L, int first);

}  // namespace zan

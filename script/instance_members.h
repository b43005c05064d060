#pragma once
// The scripts' view of an instance: member reads and writes by name, the
// methods every instance offers, its events, and the global Instance.new.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/value.h"
#include "script/luau_api.h"

namespace zan {

// The state's atom callback: a string naming one of the members every
// instance has (Name, ClassName, Parent, a method or an event) gets that
// member's atom, any other -1. Member reads and writes resolve their key
// through it, once per string.
std::int16_t memberAtom(lua_State* L, const char* text, std::size_t length);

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

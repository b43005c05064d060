#pragma once
// The scripts' view of an instance: its members read and written by name
// (Name, ClassName, Parent, the methods, the events, then properties and
// children), and the global Instance.new.
#include <cstddef>
#include <cstdint>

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

}  // namespace zan

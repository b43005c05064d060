#pragma once
// Small building blocks of the script environment: native functions stored
// in tables, and the locked metatables of script-visible types.
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

#include "script/luau_api.h"

namespace zan {

struct MetaEntry {
    const char* name;  // the metamethod
    lua_CFunction function;
    const char* debugName = nullptr;  // the function's name in errors; the metamethod's when null
};

// Sets field `name` of the table on top of the stack to a native function
// whose debug name is `name`.
void setFn(lua_State* L, const char* name, lua_CFunction function);

// Creates the metatable registered under `name`, holding the entries,
// "__type" = name (so typeof and argument errors name the type) unless
// withType is false, and "__metatable", which locks it: getmetatable gives a
// script only that text, never the table. The table is read-only, and is the
// metatable that every new userdata of the tag gets.
void meta(lua_State* L, const char* name, int tag, std::initializer_list<MetaEntry> entries, bool withType = true);

// Creates userdata of the tag holding value, with the tag's metatable. The
// value moves in without throwing, so the userdata never holds a half-made
// object that its destructor would later see.
template <class T>
T* pushTagged(lua_State* L, int tag, T value) {
    static_assert(std::is_nothrow_move_constructible_v<T>);
    void* block = lua_newuserdatataggedwithmetatable(L, sizeof(T), tag);
    return new (block) T(std::move(value));
}

}  // namespace zan

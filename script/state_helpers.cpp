/*
 * Stores native functions in Luau tables and builds the metatable for each userdata tag, leaving
 * the stack as deep as it was.
 */
#include "script/state_helpers.h"

namespace zan {

namespace {

constexpr const char* kLockedMetatable = "The metatable is locked";

}  // namespace

void setFn(lua_State* L, const char* name, lua_CFunction function) {
    lua_pushcfunction(L, function, name);
    lua_setfield(L, -2, name);
}

void meta(lua_State* L, const char* name, int tag, std::initializer_list<MetaEntry> entries, bool withType) {
    luaL_newmetatable(L, name);
    for (const MetaEntry& entry : entries) {
        lua_pushcfunction(L, entry.function, entry.debugName ? entry.debugName : entry.name);
        lua_setfield(L, -2, entry.name);
    }
    if (withType) {
        lua_pushstring(L, name);
        lua_setfield(L, -2, "__type");
    }
    lua_pushstring(L, kLockedMetatable);
    lua_setfield(L, -2, "__metatable");
    // Freezing comes after the last field is stored, because lua_setfield raises an error on a
    // read-only table.
    lua_setreadonly(L, -1, true);
    // This also pops the table that luaL_newmetatable pushed.
    lua_setuserdatametatable(L, tag);
}

}  // namespace zan

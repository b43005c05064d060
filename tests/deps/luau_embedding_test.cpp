// Luau is linked with C++ exceptions: a chunk compiles, loads into a
// sandboxed state and runs, and a runtime error outside a protected call
// reaches our code as a C++ exception.
#include <gtest/gtest.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "lua.h"
#include "luacode.h"
#include "lualib.h"

namespace {

struct LuaStateDeleter {
    void operator()(lua_State* L) const { lua_close(L); }
};
using LuaState = std::unique_ptr<lua_State, LuaStateDeleter>;

// Compiles and loads a chunk, leaving the function on the stack.
void load(lua_State* L, const std::string& source) {
    size_t size = 0;
    char* bytecode = luau_compile(source.data(), source.size(), nullptr, &size);
    int status = luau_load(L, "=test", bytecode, size, 0);
    std::free(bytecode);
    ASSERT_EQ(status, 0) << lua_tostring(L, -1);
}

LuaState sandboxedState() {
    LuaState L(luaL_newstate());
    luaL_openlibs(L.get());
    luaL_sandbox(L.get());
    return L;
}

TEST(LuauEmbedding, RunsAChunkInASandboxedState) {
    LuaState L = sandboxedState();
    load(L.get(), "local t = {} for i = 1, 10 do t[i] = i * i end return t[10] + #t");
    ASSERT_EQ(lua_pcall(L.get(), 0, 1, 0), 0);
    EXPECT_EQ(lua_tonumber(L.get(), -1), 110);
}

TEST(LuauEmbedding, SandboxMakesBuiltinsReadOnly) {
    LuaState L = sandboxedState();
    load(L.get(), "string.upper = nil");
    EXPECT_NE(lua_pcall(L.get(), 0, 0, 0), 0);
    EXPECT_NE(std::string(lua_tostring(L.get(), -1)).find("readonly"), std::string::npos);
}

TEST(LuauEmbedding, CompileErrorIsReportedByLoad) {
    LuaState L(luaL_newstate());
    size_t size = 0;
    char* bytecode = luau_compile("local = 1", 9, nullptr, &size);
    int status = luau_load(L.get(), "=bad", bytecode, size, 0);
    std::free(bytecode);
    EXPECT_NE(status, 0);
    EXPECT_NE(std::string(lua_tostring(L.get(), -1)).find("bad"), std::string::npos);
}

TEST(LuauEmbedding, RuntimeErrorTravelsAsCppException) {
    LuaState L = sandboxedState();
    load(L.get(), "error('boom')");
    bool caught = false;
    try {
        lua_call(L.get(), 0, 0);
    } catch (const std::exception&) {
        caught = true;
    }
    EXPECT_TRUE(caught);
}

}  // namespace

// The JSON bridge of the script host: HttpService:JSONDecode of the input
// into Luau values, then HttpService:JSONEncode of them back, twice.
// Any Luau error is an accepted outcome (malformed text, "table too deep",
// "table too sparse"); a crash, a sanitizer report or a second encoding that
// differs from the first is a finding: once decoded and encoded, a value
// must come back the same through another decode and encode.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/data_model.h"
#include "fuzz/check.h"
#include "script/host_record.h"
#include "script/json_bridge.h"
#include "script/scheduler.h"

namespace {

// HttpService:JSONEncode(HttpService:JSONDecode(text)) on a fresh thread;
// none when either raised a Luau error.
std::optional<std::string> decodeThenEncode(lua_State* main, const std::string& text) {
    const zan::AnchoredThread made = zan::newAnchoredThread(main);
    lua_State* L = made.thread;
    std::optional<std::string> encoded;
    lua_pushcfunction(L, zan::httpEncode, "JSONEncode");
    lua_pushnil(L);
    lua_pushcfunction(L, zan::httpDecode, "JSONDecode");
    lua_pushnil(L);
    lua_pushlstring(L, text.data(), text.size());
    if (lua_pcall(L, 2, 1, 0) == LUA_OK && lua_pcall(L, 2, 1, 0) == LUA_OK) {
        std::size_t size = 0;
        const char* bytes = lua_tolstring(L, -1, &size);
        encoded = std::string(bytes, size);
    }
    lua_unref(main, made.ref);
    return encoded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static zan::DataModel model;
    static zan::ScriptHost host(model, {});
    lua_State* main = host.impl().state;
    const std::optional<std::string> first = decodeThenEncode(main, inputText(data, size));
    if (first) check(decodeThenEncode(main, *first) == first, "a decoded and encoded value comes back the same");
    lua_gc(main, LUA_GCCOLLECT, 0);
    return 0;
}

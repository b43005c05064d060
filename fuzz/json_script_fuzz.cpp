// The JSON bridge of the script host: HttpService:JSONDecode of the input
// into Luau values, then HttpService:JSONEncode of them back, three times.
// Any Luau error is an accepted outcome (malformed text, "table too deep",
// "table too sparse"). The first round may change a value: a number too
// large for a double is written as null, which the next decode reads as a
// hole, and a hole at the end of an array drops out of its length. From the
// second round on nothing may change: a third encoding that differs from the
// second is a finding, like a crash or a sanitizer report.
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
    const std::optional<std::string> second = first ? decodeThenEncode(main, *first) : std::nullopt;
    if (second) check(decodeThenEncode(main, *second) == second, "a value once round-tripped comes back the same");
    lua_gc(main, LUA_GCCOLLECT, 0);
    return 0;
}

#include "script/json_bridge.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace zan {

namespace {

// A value at a depth beyond this (the value handed over is at depth 0)
// raises "table too deep".
constexpr int kMaxDepth = 32;
// A JSON value takes about 56 bytes outside the scripts' memory budget; this
// bounds one conversion to a few hundred megabytes.
constexpr std::size_t kMaxValues = 4'000'000;

class Converter {
public:
    explicit Converter(lua_State* L) : L_(L) {}

    Json convert(int index, int depth) {
        if (depth > kMaxDepth) luaL_errorL(L_, "table too deep");
        if (++values_ > kMaxValues) luaL_errorL(L_, "table too large");
        switch (lua_type(L_, index)) {
        case LUA_TBOOLEAN: return lua_toboolean(L_, index) != 0;
        case LUA_TNUMBER: return lua_tonumber(L_, index);
        case LUA_TSTRING: return std::string(lua_tostring(L_, index));
        case LUA_TTABLE: return convertTable(index, depth);
        default: return nullptr;
        }
    }

private:
    Json convertTable(int index, int depth) {
        // Room for the key and value of this level's walk.
        luaL_checkstack(L_, 2, "table too deep");
        const int length = lua_objlen(L_, index);
        if (length > 0) {
            // The length border can lie far beyond the entries (one entry at
            // 10,000,000 after table.create); walking it would make millions
            // of nulls out of nothing.
            if (!holdsHalf(index, static_cast<std::size_t>(length))) luaL_errorL(L_, "table too sparse");
            Json::Array array;
            array.reserve(std::min(static_cast<std::size_t>(length), kMaxValues - values_ + 1));
            for (int i = 1; i <= length; ++i) {
                lua_rawgeti(L_, index, i);
                array.push_back(convert(lua_gettop(L_), depth + 1));
                lua_pop(L_, 1);
            }
            return array;
        }
        Json::Object object;
        lua_pushnil(L_);
        while (lua_next(L_, index) != 0) {
            if (lua_type(L_, -2) == LUA_TSTRING)
                object.insert_or_assign(std::string(lua_tostring(L_, -2)), convert(lua_gettop(L_), depth + 1));
            lua_pop(L_, 1);
        }
        return object;
    }

    // Whether the table has at least half as many entries as its length;
    // counting stops there.
    bool holdsHalf(int index, std::size_t length) {
        std::size_t entries = 0;
        lua_pushnil(L_);
        while (lua_next(L_, index) != 0) {
            lua_pop(L_, 1);
            if (2 * ++entries >= length) {
                lua_pop(L_, 1);
                return true;
            }
        }
        return false;
    }

    lua_State* L_;
    std::size_t values_ = 0;
};

}  // namespace

Json toJson(lua_State* L, int index) { return Converter(L).convert(lua_absindex(L, index), 0); }

void pushJson(lua_State* L, const Json& value) {
    // Room for this level's table, key and value; the reader bounds the depth.
    luaL_checkstack(L, 3, "JSON too deep");
    switch (value.index()) {
    case 0: lua_pushnil(L); break;
    case 1: lua_pushboolean(L, std::get<bool>(value.value)); break;
    case 2: lua_pushnumber(L, std::get<double>(value.value)); break;
    case 3: {
        const std::string& text = std::get<std::string>(value.value);
        lua_pushlstring(L, text.data(), text.size());
        break;
    }
    case 4: {
        const Json::Array& array = std::get<Json::Array>(value.value);
        lua_createtable(L, static_cast<int>(array.size()), 0);
        for (std::size_t i = 0; i < array.size(); ++i) {
            if (array[i].index() == 0) continue;
            pushJson(L, array[i]);
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        break;
    }
    default: {
        const Json::Object& object = std::get<Json::Object>(value.value);
        lua_createtable(L, 0, static_cast<int>(object.size()));
        for (const auto& [name, member] : object) {
            if (member.index() == 0) continue;
            lua_pushlstring(L, name.data(), name.size());
            pushJson(L, member);
            lua_rawset(L, -3);
        }
        break;
    }
    }
}

int httpEncode(lua_State* L) {
    const std::string text = toJson(L, 2).dump();
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int httpDecode(lua_State* L) {
    const std::string text = luaL_checkstring(L, 2);
    std::optional<Json> value;
    std::string failure;
    try {
        value = Json::parse(text);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!value) luaL_errorL(L, "Can't parse JSON: %s", failure.c_str());
    pushJson(L, *value);
    return 1;
}

}  // namespace zan

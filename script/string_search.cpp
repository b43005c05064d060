#include "script/string_search.h"

#include <cstring>

#include "script/outside_memory.h"

namespace zan {

namespace {

// The characters that make a pattern more than plain text.
constexpr std::string_view kPatternSpecials = "^$*+?.([%-";

// Calls Luau's own function, upvalue 1, with every argument; returns all it
// returns. Its errors name the position it was called from, which is this
// function, not the script's line: they are raised again here with the
// script's.
int callLibraryVersion(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    const int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
    if (status == LUA_OK) return lua_gettop(L);
    if (status == LUA_ERRRUN && lua_type(L, -1) == LUA_TSTRING) {
        luaL_where(L, 1);
        lua_insert(L, -2);
        lua_concat(L, 2);
    }
    lua_error(L);
}

// The border table of a needle takes four bytes a byte: it counts in the
// scripts' memory while the search lives.
struct CountedSearch {
    CountedSearch(lua_State* L, std::string_view needle)
        : held(L, needle.size() * sizeof(std::uint32_t)), search(needle) {}
    HeldBytes held;
    PlainSearch search;
};

// string.find(s, pattern [, init [, plain]]), with the library's rules for
// init: negative counts from the end, below 1 is 1, past the end finds nothing.
int strFind(lua_State* L) {
    std::size_t length = 0;
    std::size_t needleLength = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const char* needle = luaL_checklstring(L, 2, &needleLength);
    const std::string_view pattern(needle, needleLength);
    if (!lua_toboolean(L, 4) && pattern.find_first_of(kPatternSpecials) != std::string_view::npos)
        return callLibraryVersion(L);
    long long init = luaL_optinteger(L, 3, 1);
    if (init < 0) init += static_cast<long long>(length) + 1;
    if (init < 1) init = 1;
    // Nothing is found past the end, nor where the needle is longer than what is left.
    if (init > static_cast<long long>(length) + 1 || needleLength > length - static_cast<std::size_t>(init - 1)) {
        lua_pushnil(L);
        return 1;
    }
    const CountedSearch counted(L, pattern);
    const std::size_t found = counted.search.find({text, length}, static_cast<std::size_t>(init - 1));
    if (found == std::string_view::npos) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushinteger(L, static_cast<int>(found + 1));
    lua_pushinteger(L, static_cast<int>(found + needleLength));
    return 2;
}

// string.split(s [, separator]): the pieces between the separators, found
// from the left without overlapping; the separator is "," when absent.
int strSplit(lua_State* L) {
    std::size_t length = 0;
    std::size_t separatorLength = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const char* separator = luaL_optlstring(L, 2, ",", &separatorLength);
    // An empty or one-byte separator is split in linear time already.
    if (separatorLength < 2) return callLibraryVersion(L);
    lua_createtable(L, 0, 0);
    // A separator longer than the text is nowhere in it.
    if (separatorLength > length) {
        lua_pushvalue(L, 1);
        lua_rawseti(L, -2, 1);
        return 1;
    }
    const CountedSearch counted(L, {separator, separatorLength});
    const std::string_view haystack(text, length);
    int pieces = 0;
    std::size_t start = 0;
    for (std::size_t at; (at = counted.search.find(haystack, start)) != std::string_view::npos;
         start = at + separatorLength) {
        lua_pushlstring(L, text + start, at - start);
        lua_rawseti(L, -2, ++pieces);
    }
    lua_pushlstring(L, text + start, length - start);
    lua_rawseti(L, -2, ++pieces);
    return 1;
}

// Stores fn as field `name` of the table on top, with the field's present
// value as its upvalue.
void wrapField(lua_State* L, const char* name, lua_CFunction fn) {
    lua_getfield(L, -1, name);
    lua_pushcclosure(L, fn, name, 1);
    lua_setfield(L, -2, name);
}

}  // namespace

PlainSearch::PlainSearch(std::string_view needle) : needle_(needle), border_(needle.size()) {
    std::uint32_t matched = 0;
    for (std::size_t i = 1; i < needle.size(); ++i) {
        while (matched > 0 && needle[i] != needle[matched]) matched = border_[matched - 1];
        if (needle[i] == needle[matched]) ++matched;
        border_[i] = matched;
    }
}

std::size_t PlainSearch::find(std::string_view haystack, std::size_t from) const {
    const std::size_t needleLength = needle_.size();
    if (from > haystack.size()) return std::string_view::npos;
    if (needleLength == 0) return from;
    std::size_t matched = 0;
    for (std::size_t i = from; i < haystack.size();) {
        if (matched == 0) {
            const void* first = std::memchr(haystack.data() + i, needle_[0], haystack.size() - i);
            if (!first) return std::string_view::npos;
            i = static_cast<std::size_t>(static_cast<const char*>(first) - haystack.data());
        }
        if (haystack[i] == needle_[matched]) {
            ++i;
            if (++matched == needleLength) return i - needleLength;
        } else {
            matched = border_[matched - 1];
        }
    }
    return std::string_view::npos;
}

void replacePlainSearches(lua_State* L) {
    lua_getglobal(L, "string");
    wrapField(L, "find", strFind);
    wrapField(L, "split", strSplit);
    lua_pop(L, 1);
}

}  // namespace zan

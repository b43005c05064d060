#pragma once
// Script values to JSON and back, for HttpService and the data stores.
#include <cstddef>

#include "core/json.h"
#include "script/luau_api.h"

namespace zan {

// The JSON of the script value at index: booleans, numbers and text (up to
// its first zero byte) as themselves; a table with a length above 0 as the
// array of its elements 1 to length (a hole as null); any other table as the
// object of its string-keyed members; anything else as null.
// Raises "table too deep" for a value inside 33 nested tables, "table too
// sparse" for a table longer than 1,024 whose length is more than twice its
// number of entries, Luau's out-of-memory error once the result would take
// more memory than the scripts' budget has left, and the timeout error once
// the calling thread passes its deadline. When bytes is given, it receives about
// the memory the result takes (as jsonFootprint counts it).
Json toJson(lua_State* L, int index, std::size_t* bytes = nullptr);

// Pushes the script value of a JSON value: null as nil, arrays and objects as
// new tables (a null element leaves its index empty). Raises the timeout
// error once the calling thread passes its deadline.
void pushJson(lua_State* L, const Json& value);

// About the bytes a JSON value takes in memory.
std::size_t jsonFootprint(const Json& value);

// HttpService:JSONEncode(value) and HttpService:JSONDecode(text).
int httpEncode(lua_State* L);
int httpDecode(lua_State* L);

}  // namespace zan

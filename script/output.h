#pragma once
// print and warn: the arguments' texts (as tostring gives them) joined by
// tabs, as one line to the host's output hook; dropped when it has none. A
// line longer than 64 KiB is cut to that length, ending in "...".
#include "script/luau_api.h"

namespace zan {

int gPrint(lua_State* L);
int gWarn(lua_State* L);

}  // namespace zan

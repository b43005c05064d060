#pragma once
// DataStoreService: named stores of JSON values by key, kept through the
// server web API when the host has one, else in the host's own memory (where
// they count against the scripts' memory budget and end with the host).
#include "script/luau_api.h"

namespace zan {

// DataStoreService:GetDataStore(name): a new plain table holding "__name" and
// the functions GetAsync, SetAsync, UpdateAsync, IncrementAsync and
// RemoveAsync, which find their store through the table's "__name".
int dsGetDataStore(lua_State* L);

}  // namespace zan

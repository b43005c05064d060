#pragma once
// The global `game` and the service tables that scripts reach through it.
#include "script/host_record.h"

namespace zan {

// Builds the tables of RunService, HttpService and DataStoreService into the
// registry under "zan.services".
void registerServiceTables(lua_State* L, ScriptHost::Impl& host);

// Pushes `game`: one-byte tagged userdata whose metatable "Game" holds only
// __index (so typeof gives "userdata").
void pushGame(lua_State* L);

}  // namespace zan

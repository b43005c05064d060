#pragma once
// The global `game` and the service tables that scripts reach through it.
#include "script/host_record.h"

namespace zan {

// Builds the tables of RunService, HttpService, DataStoreService,
// MarketplaceService, BadgeService and TeleportService into the registry
// under "zan.services". Every ID that the last three take is an integral
// number from 1 to 2^31 - 1 (user IDs to 2^53 - 1), else an argument error.
void registerServiceTables(lua_State* L, ScriptHost::Impl& host);

// Pushes `game`: one-byte tagged userdata whose metatable "Game" holds only
// __index (so typeof gives "userdata").
void pushGame(lua_State* L);

}  // namespace zan

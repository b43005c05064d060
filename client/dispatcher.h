#pragma once
// The session's handling of every message the game server sends.
#include "core/json.h"

struct Session;

// Handles one received message, by its string member "t": "welcome",
// "teleport", "kick", "tools", "maze_round" and "snapshot" change the session;
// a message of any other type, or without a "t", is ignored. Members that are
// missing or of the wrong type take their defaults; only a "teleport" is
// rejected whole when its checks fail.
void dispatchMessage(Session& session, const zan::Json& message);

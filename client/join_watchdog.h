#pragma once
// The join handshake: "join" goes out as soon as the connection is up, and the
// session ends with a fixed error text when the connection does not come up,
// the welcome does not come, or the connection is lost.
struct Session;

// Seconds for the connection to come up, and again from the "join" to the "welcome".
constexpr double joinTimeLimit = 18;

// One step per frame, after the network poll, while the session runs.
void watchJoin(Session& session);

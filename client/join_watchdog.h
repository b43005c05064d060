#pragma once
// The join handshake: "join" goes out as soon as the connection is up, and the
// session ends with a fixed error text when the connection does not come up,
// the welcome does not come, or the connection is lost.
#include "client/options.h"
#include "client/session_status.h"
#include "net/net.h"

// Seconds for the connection to come up, and again from the "join" to the "welcome".
constexpr double joinTimeLimit = 18;

// What the watchdog keeps over a session.
struct JoinWatch {
    bool connectStarted = false;  // what startConnect answered
    bool joinSent = false;        // "join" went out at joinTime (session clock)
    double joinTime = 0;
};

// One step per frame, after the network poll, while the session runs: sends
// "join" with the options' ticket and job once connected, and on a failure
// sets the status and error texts and clears the running flag.
void watchJoin(JoinWatch& watch, SessionStatus& status, zan::NetClient& net, const Options& options, double now);

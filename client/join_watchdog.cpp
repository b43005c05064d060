#include "client/join_watchdog.h"

#include <cstdio>

#include "core/json.h"

namespace {

// Ends the session with the player's text, and says on standard error which
// server failed and how, which that text leaves out.
void fail(SessionStatus& status, const Options& options, const char* how) {
    status.text = status.welcomed ? "You lost the connection to the game server."
                                  : "Couldn't join the game server. Open the game page and press Play again.";
    status.error = status.text;
    status.running = false;
    std::fprintf(stderr, "game server %s port %d: %s\n", options.host.c_str(), options.port, how);
    std::fflush(stderr);
}

}  // namespace

void watchJoin(JoinWatch& watch, SessionStatus& status, zan::NetClient& net, const Options& options, double now) {
    if (!watch.joinSent) {
        if (net.connected()) {
            net.send(zan::Json::Object{{"t", "join"}, {"ticket", options.ticket}, {"job", options.job}}, true);
            watch.joinSent = true;
            watch.joinTime = now;
        } else if (!watch.connectStarted) {
            fail(status, options, "could not start connecting");
        } else if (now >= joinTimeLimit) {
            fail(status, options, "no connection within 18 seconds");
        }
        return;
    }
    // Once welcomed only a lost connection ends the session; the server's
    // silence does not.
    if (!watch.connectStarted || !net.connected())
        fail(status, options, status.welcomed ? "connection lost" : "connection lost before the welcome");
    else if (!status.welcomed && now - watch.joinTime >= joinTimeLimit)
        fail(status, options, "no welcome within 18 seconds of the join");
}

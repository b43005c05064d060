#include "client/join_watchdog.h"

#include "core/json.h"

namespace {

void fail(SessionStatus& status) {
    status.text = status.welcomed ? "You lost the connection to the game server."
                                  : "Couldn't join the game server. Open the game page and press Play again.";
    status.error = status.text;
    status.running = false;
}

}  // namespace

void watchJoin(JoinWatch& watch, SessionStatus& status, zan::NetClient& net, const Options& options, double now) {
    if (!watch.joinSent) {
        if (net.connected()) {
            net.send(zan::Json::Object{{"t", "join"}, {"ticket", options.ticket}, {"job", options.job}}, true);
            watch.joinSent = true;
            watch.joinTime = now;
        } else if (!watch.connectStarted || now >= joinTimeLimit) {
            fail(status);
        }
        return;
    }
    // Once welcomed only a lost connection ends the session; the server's
    // silence does not.
    if (!watch.connectStarted || !net.connected()) fail(status);
    else if (!status.welcomed && now - watch.joinTime >= joinTimeLimit) fail(status);
}

#include "client/join_watchdog.h"

#include "client/session.h"
#include "core/json.h"

namespace {

void fail(Session& session) {
    session.status = session.welcomed ? "You lost the connection to the game server."
                                      : "Couldn't join the game server. Open the game page and press Play again.";
    session.error = session.status;
    session.running = false;
}

}  // namespace

void watchJoin(Session& session) {
    if (!session.joinSent) {
        if (session.net.connected()) {
            session.net.send(zan::Json::Object{{"t", "join"},
                                               {"ticket", session.options.ticket},
                                               {"job", session.options.job}},
                             true);
            session.joinSent = true;
            session.joinTime = session.now;
        } else if (!session.connectStarted || session.now >= joinTimeLimit) {
            fail(session);
        }
        return;
    }
    // Once welcomed only a lost connection ends the session; the server's
    // silence does not.
    if (!session.connectStarted || !session.net.connected()) fail(session);
    else if (!session.welcomed && session.now - session.joinTime >= joinTimeLimit) fail(session);
}

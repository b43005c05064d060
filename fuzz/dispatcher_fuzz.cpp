// The session's message dispatcher fed whole messages: the input is a JSON
// array of messages (or one message) received in that order, one per frame.
// Whatever they hold, a welcomed session stays welcomed, an ended one is
// never resumed, and the server to connect to next changes only by a
// teleport to a valid, different server, which ends the session for a
// restart.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/dispatcher.h"
#include "core/json.h"
#include "fuzz/check.h"
#include "tests/client/message_state.h"

using zan::Json;

// A welcome starts the loading screen's picture downloads, which keep the
// per-user cache folder: the run keeps its own in a temporary folder,
// removed when it ends.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    useTemporaryDataHome("zan-dispatcher-fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Json input;
    if (!readInputJson(data, size, input)) return 0;
    const Json::Array messages = input.isArray() ? input.array() : Json::Array{input};

    MessageState session;
    session.options.job = "job-a";
    session.options.ticket = "ticket-a";
    for (const Json& message : messages) {
        const bool welcomed = session.status.welcomed, running = session.status.running;
        const bool teleporting = session.status.teleport.has_value();
        session.now += 1.0 / 60;

        dispatchMessage(message, session.targets());

        const social::Hud& hud = session.hud;
        check(hud.toasts.size() <= 4 && hud.chatHistory.size() <= 80, "the overlay keeps its bounds");
        check(hud.hpMax >= 1, "the maximum health is at least 1");
        check(std::all_of(hud.bubbles.begin(), hud.bubbles.end(),
                          [](const auto& speaker) { return !speaker.second.empty() && speaker.second.size() <= 3; }),
              "every speaker has one to three bubbles");

        check(session.loading.snapshots == session.snapshotCount, "the loading screen counts the buffered snapshots");
        check(session.loading.started == session.status.welcomed, "the loading screen shows the game once welcomed");
        check(session.status.welcomed || !welcomed, "a welcomed session stays welcomed");
        check(running || !session.status.running, "an ended session is never resumed");
        if (teleporting || !session.status.teleport) continue;
        const Teleport& next = *session.status.teleport;
        check(!session.status.running && welcomed && running, "only a teleport of a playing session restarts it");
        check(!next.host.empty() && next.port >= 1 && next.port <= 65535 && !next.job.empty() &&
                  next.job != session.options.job && !next.ticket.empty(),
              "a teleport goes to a valid, different server");
    }
    return 0;
}

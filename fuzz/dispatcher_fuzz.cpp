// The session's message dispatcher fed whole messages: the input is a JSON
// array of messages (or one message) received in that order, one per frame.
// Whatever they hold, a welcomed session stays welcomed, an ended one is
// never resumed, and the server to connect to next changes only by a
// teleport to a valid, different server, which ends the session for a
// restart.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "client/dispatcher.h"
#include "client/session.h"
#include "core/json.h"
#include "fuzz/check.h"

namespace {

using zan::Json;

// A per-user data folder of the run's own: every session looks for its
// settings file there.
struct ScratchDataFolder {
    ScratchDataFolder() {
        std::string name = std::filesystem::temp_directory_path() / "zan-dispatcher-fuzz-XXXXXX";
        check(mkdtemp(name.data()) != nullptr, "a scratch folder can be made");
        folder = name;
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    ~ScratchDataFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string folder;
};

struct Target {
    std::string host, job, ticket;
    int port = 0;
    bool operator==(const Target&) const = default;
};

Target targetOf(const Options& options) { return {options.host, options.job, options.ticket, options.port}; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const ScratchDataFolder folder;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Json input;
    try {
        input = Json::parse(inputText(data, size));
    } catch (const std::runtime_error&) {
        return 0;
    }
    const Json::Array messages = input.index() == 4 ? input.array() : Json::Array{input};

    Options options;
    options.port = 1;  // nothing is sent: the session is never polled
    options.job = "job-a";
    options.ticket = "ticket-a";
    bool restart = false;
    Session session(options, nullptr, 0, restart);
    for (const Json& message : messages) {
        const bool welcomed = session.welcomed, running = session.running, restarting = restart;
        const Target before = targetOf(options);
        session.now += 1.0 / 60;

        dispatchMessage(session, message);

        check(session.welcomed || !welcomed, "a welcomed session stays welcomed");
        check(running || !session.running, "an ended session is never resumed");
        const Target after = targetOf(options);
        check((after != before) == (restart && !restarting), "the next server changes exactly when a restart is asked");
        if (after == before) continue;
        check(!session.running && welcomed && running, "only a teleport of a playing session restarts it");
        check(!after.host.empty() && after.port >= 1 && after.port <= 65535 && !after.job.empty() &&
                  after.job != before.job && !after.ticket.empty(),
              "a teleport goes to a valid, different server");
    }
    return 0;
}

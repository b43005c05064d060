#pragma once
// What lets the client's loading screen end soon after the welcome, for the
// end-to-end tests that look at the world or act in it: the server's
// "players" message and snapshots (with the test's own "gui", or an empty
// one), and a web API that serves the overlays' pictures; and how a test
// knows that the client takes input and when a run has shown what it had to.
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "tests/client/game_server_process.h"
#include "tests/support/child_process.h"
#include "tests/support/loopback_server.h"

namespace loadedgame {

// Scenario rules (each starting with a comma, to follow the welcome's rule):
// an empty player list and a few empty snapshots, and an empty GUI.
inline const std::string kPlayersAndSnapshots =
    R"(, {"on": "join", "send": {"t": "players", "list": []}},
       {"on": "join", "every": 0.05, "times": 5, "send": {"t": "snapshot", "time": "$now"}})";
inline const std::string kEmptyGui = R"(, {"on": "join", "send": {"t": "gui"}})";

// A 1 x 1 white ".rgba" picture.
inline std::string whitePicture() {
    return std::string{0, 1, 0, 1} + std::string(4, static_cast<char>(255));
}

// The answer of a web API to a request for one of the overlays' pictures
// (platform icon, headshots, game thumbnails, everything under "/render/"),
// or nothing for other requests.
inline bool pictureReply(const std::string& request, zantest::Reply& reply) {
    if (!zantest::requestTarget(request).starts_with("/render/")) return false;
    reply = zantest::answer(zantest::httpText(200, whitePicture()));
    return true;
}

// A web API that serves the overlays' pictures and answers 404 otherwise.
class PictureApi {
public:
    PictureApi()
        : server_([](const std::string& request) {
              zantest::Reply reply;
              if (pictureReply(request, reply)) return reply;
              return zantest::answer(zantest::httpText(404, ""));
          }) {}

    // The base to give the client with "--api".
    std::string base() const { return server_.url(""); }
    const zantest::LoopbackServer& server() const { return server_; }

private:
    zantest::LoopbackServer server_;
};

// Whether the server has recorded a message of the type from its client.
inline bool received(const GameServerProcess& server, const std::string& type) {
    for (const zan::Json& entry : server.record())
        if (entry.at("message").at("t").str() == type) return true;
    return false;
}

// Presses Backspace (through pressBackspace) every half second until the
// server records the "drop" it sends once the client takes input, that is
// once its loading screen has begun to fade; false after 40 s without one.
template <typename PressBackspace>
bool waitUntilInputIsTaken(const GameServerProcess& server, PressBackspace&& pressBackspace) {
    for (int attempt = 0; attempt < 80; ++attempt) {
        pressBackspace();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (received(server, "drop")) return true;
    }
    return false;
}

// Ends the client's run once `done` holds (or after 20 s) the way the
// desktop ends a program, with SIGTERM, which the client takes as its window
// being closed; a run that has shown what it had to need not wait out its
// "--seconds".
template <typename Done>
void endRunWhen(ChildProcess& player, Done&& done) {
    for (int attempt = 0; attempt < 200 && !done(); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    player.signal(SIGTERM);
}

}  // namespace loadedgame

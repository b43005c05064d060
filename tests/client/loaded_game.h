#pragma once
// What lets the client's loading screen end soon after the welcome, for the
// end-to-end tests that look at the world or act in it: the server's
// "players" message and snapshots (with the test's own "gui", or an empty
// one), and a web API that serves the overlays' pictures; and how a test
// waits for the state it checks rather than for the clock: the client's
// word that its loading screen has gone, a screenshot taken a few frames
// after that, input taken, and a run ended once it has shown what it had to.
//
// A test that looks at the loaded game runs the client with
// screenshotOnceLoaded(path) in place of "--seconds" and "--screenshot".
// The loading screen cannot go before the "gui" message has come, so a
// scenario whose screenshot must show messages sent some time after the
// join sends its "gui" after them. A test that acts in the window waits
// with waitUntilInputIsTaken, then for what each action shows (on a window
// capture, or in the server's record) before the next one, and ends the run
// with endRunWhen.
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/game_server_process.h"
#include "tests/support/loopback_server.h"

namespace loadedgame {

// Scenario rules (each starting with a comma, to follow the welcome's rule):
// an empty player list and a few empty snapshots, and an empty GUI.
inline const std::string kPlayersAndSnapshots =
    R"(, {"on": "join", "send": {"t": "players", "list": []}},
       {"on": "join", "every": 0.05, "times": 5, "send": {"t": "snapshot", "time": "$now"}})";
inline const std::string kEmptyGui = R"(, {"on": "join", "send": {"t": "gui"}})";

// A game that welcomes "Ann", sends kPlayersAndSnapshots and then the
// PlayerGui `tree` (JSON) with the instances `shared` (a JSON array, or
// none when empty); `moreRules` (each starting with a comma) follow.
inline std::string guiGame(const std::string& tree, const std::string& shared = "", const std::string& moreRules = "") {
    const std::string sharedMember = shared.empty() ? "" : R"(, "shared": )" + shared;
    return R"({"rules": [{"on": "join", "send": {"t": "welcome", "name": "Ann"}})" + kPlayersAndSnapshots +
           R"(, {"on": "join", "send": {"t": "gui", "uid": 7, "tree": )" + tree + sharedMember + "}}" + moreRules +
           "]}";
}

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

// The "--seconds" of a run that ends once its state holds: far past what a
// quiet machine needs, so that only a client that never gets there meets it.
inline const std::string kOuterSeconds = "60";

// The options of a run that the test ends itself (with endRunWhen), bounded
// by kOuterSeconds.
inline std::vector<std::string> outerBound() {
    return {"--seconds", kOuterSeconds};
}

// Options of a timed run that ends `frames` frames after the loading screen
// has gone (or at kOuterSeconds, when it never goes).
inline std::vector<std::string> onceLoaded(int frames = 10) {
    std::vector<std::string> args = outerBound();
    args.insert(args.end(), {"--frames-after-loading", std::to_string(frames)});
    return args;
}

// The same, writing the last frame as its screenshot to `path`.
inline std::vector<std::string> screenshotOnceLoaded(const std::string& path, int frames = 10) {
    std::vector<std::string> args = onceLoaded(frames);
    args.insert(args.end(), {"--screenshot", path});
    return args;
}

// The client's options for the test game server's port and a web API base,
// followed by `more`.
inline std::vector<std::string> gameArgs(int port, const std::string& api, const std::vector<std::string>& more) {
    std::vector<std::string> args{"--port", std::to_string(port), "--api", api};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Whether the client's standard output says that its loading screen has gone.
inline bool loadingGone(const std::string& out) {
    return out.find("loading screen gone\n") != std::string::npos;
}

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

// Ends the client's run once `done` holds (or after 60 s) the way the
// desktop ends a program, with SIGTERM, which the client takes as its window
// being closed; a run that has shown what it had to need not wait out its
// "--seconds".
template <typename Done>
void endRunWhen(ChildProcess& player, Done&& done) {
    for (int attempt = 0; attempt < 600 && !done(); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    player.signal(SIGTERM);
}

}  // namespace loadedgame

#pragma once
// What lets the client's loading screen end soon after the welcome, for the
// end-to-end tests that look at the world or act in it: the server's
// "players" message and snapshots (with the test's own "gui", or an empty
// one), and a web API that serves the overlays' pictures.
#include <string>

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

}  // namespace loadedgame

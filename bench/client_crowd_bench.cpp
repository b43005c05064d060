// The real client in crowds, as a busy server and web API would bring them,
// measured from outside: memory (resident set) and the web API's requests
// over the run, not the frame rate (bench/client_frames.sh has that).
//   churn: a player list replaced every half second for 30 s, each time by
//          10,000 players never listed before, their headshots 256 x 256;
//          the resident set from 3 s after the join to the end, and the
//          cache folder's size.
//   crowd: 100 characters in 200 distinct clothing pictures of the
//          template's size (585 x 559), no cache folder: when the warm-up
//          ends, and how many pictures are fetched after it.
// Needs an X display (run it under xvfb-run with LIBGL_ALWAYS_SOFTWARE=1).
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/client/crowd_scenarios.h"
#include "tests/client/loaded_game.h"
#include "tests/client/player_process.h"
#include "tests/support/child_process.h"
#include "tests/support/game_server_process.h"
#include "tests/support/loopback_server.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

std::uintmax_t folderBytes(const std::string& folder) {
    std::uintmax_t total = 0;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
        if (it->is_regular_file(error)) total += it->file_size(error);
    return total;
}

std::size_t requestsEndingWith(const zantest::LoopbackServer& api, const std::string& end) {
    std::size_t count = 0;
    for (const std::string& request : api.requests()) count += zantest::requestTarget(request).ends_with(end);
    return count;
}

void churn() {
    TempFolder folder;
    const std::string headshot = crowd::solidPicture(256, 256, {200, 150, 100});
    zantest::LoopbackServer api([&](const std::string& request) {
        const std::string target = zantest::requestTarget(request);
        if (target.ends_with("-headshot.rgba")) return zantest::answer(zantest::httpText(200, headshot));
        if (zantest::Reply picture; loadedgame::pictureReply(request, picture)) return picture;
        return zantest::answer(zantest::httpText(404, ""));
    });
    GameServerProcess server(folder, crowd::churnScenario(62, 10000, 0.5));
    if (!server.started()) return std::puts("churn: the game server did not start"), void();
    ChildProcess player =
        startPlayer(folder, {"--port", std::to_string(server.port()), "--api", api.url(""), "--seconds", "40"});
    eventually([&] { return loadedgame::received(server, "join") || !player.running(); });
    const Clock::time_point joined = Clock::now();
    long startKb = 0, mostKb = 0, endKb = 0;
    while (player.running() && seconds(joined) < 33) {
        const long kb = player.residentMemoryKb();
        if (startKb == 0 && seconds(joined) >= 3) startKb = kb;
        if (startKb != 0) mostKb = std::max(mostKb, kb);
        endKb = kb;
        if (std::getenv("ZAN_BENCH_TRACE")) std::printf("  %.1f s: %.1f MB\n", seconds(joined), kb / 1024.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    const std::size_t headshots = requestsEndingWith(api, "-headshot.rgba");
    const std::uintmax_t cache = folderBytes(folder / "data/Zandrel/Player/cache");
    player.signal(SIGTERM);
    player.wait(std::chrono::seconds(30));
    std::printf("churn: resident %.1f MB at 3 s, %.1f MB at 33 s (most %.1f MB, %+.1f MB); "
                "%zu headshots fetched; cache folder %.1f MB\n",
                startKb / 1024.0, endKb / 1024.0, mostKb / 1024.0, (endKb - startKb) / 1024.0, headshots,
                cache / 1048576.0);
}

void clothedCrowd() {
    TempFolder folder;
    const std::string shirt = crowd::solidPicture(585, 559, {255, 0, 0});
    const std::string pants = crowd::solidPicture(585, 559, {0, 255, 0});
    zantest::LoopbackServer api([&](const std::string& request) {
        const std::string target = zantest::requestTarget(request);
        if (target.ends_with("/clothing"))
            return zantest::answer(zantest::httpText(200, crowd::isShirt(std::stoi(target.substr(7))) ? shirt : pants));
        if (zantest::Reply picture; loadedgame::pictureReply(request, picture)) return picture;
        return zantest::answer(zantest::httpText(404, ""));
    });
    GameServerProcess server(folder, crowd::clothedCrowdScenario());
    if (!server.started()) return std::puts("crowd: the game server did not start"), void();
    // No cache folder (its parent is a file): every fetch is a request.
    std::ofstream(folder / "blocked") << "not a folder";
    ChildProcess player = startPlayer(
        folder, {"--port", std::to_string(server.port()), "--api", api.url(""), "--seconds", "40", "--zoom", "45"},
        {{"XDG_DATA_HOME", folder / "blocked/data"}});
    eventually([&] { return loadedgame::received(server, "join") || !player.running(); });
    const Clock::time_point joined = Clock::now();
    double warmedUp = -1;
    std::size_t atWarmUp = 0;
    long residentKb = 0;
    while (player.running() && seconds(joined) < 30) {
        const std::size_t fetched = requestsEndingWith(api, "/clothing");
        if (warmedUp < 0 && fetched >= 200) {
            warmedUp = seconds(joined);
            atWarmUp = fetched;
        }
        residentKb = player.residentMemoryKb();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const std::size_t fetched = requestsEndingWith(api, "/clothing");
    player.signal(SIGTERM);
    player.wait(std::chrono::seconds(30));
    std::printf("crowd: 200 pictures fetched %.1f s after the join; %zu more in the %.1f s after; resident %.1f MB\n",
                warmedUp, fetched - atWarmUp, 30 - warmedUp, residentKb / 1024.0);
}

}  // namespace

// Runs both, or the one named by the first argument ("churn", "crowd"); with
// ZAN_BENCH_TRACE set the churn prints the resident set as it samples it.
int main(int argc, char** argv) {
    const std::string only = argc > 1 ? argv[1] : "";
    if (only.empty() || only == "churn") churn();
    if (only.empty() || only == "crowd") clothedCrowd();
}

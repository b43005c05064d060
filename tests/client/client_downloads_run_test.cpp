// The client's downloads against a hostile web API, as a player would meet
// it: one that trickles every answer a byte a second must not hold the end
// of the session, and 2,000 parts naming distinct clothing items against one
// that never answers must not start more than 6 clothing downloads at once
// or cost memory beyond the same scene without clothing. How long an end
// takes is set against a control: the same build in the same scene, started
// and ended at the same moment, against a web API that answers at once, so
// that a busy machine's slow frames count on both sides.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/client/loaded_game.h"
#include "tests/client/player_process.h"
#include "tests/support/child_process.h"
#include "tests/support/game_server_process.h"
#include "tests/support/slow_web_api.h"

namespace {

using Clock = std::chrono::steady_clock;
using zantest::SlowWebApi;

// How much longer than its control's the end of a session may take, from
// its last frame to the exit. An end that waited for a download would wait
// out what is left of the download's whole-request limit: of 16 s for a
// picture or clothing item that trickles (four waits of 4 s each), of 4 s
// for a plain http name lookup that never answers and of 8 s for an https
// one. What is left is the spread of two exits on a busy machine.
constexpr double kLongerThanControlSeconds = 2;

ChildProcess startPlayerFor(const TempFolder& folder, const GameServerProcess& server, const std::string& api) {
    // The software driver's caches would look like leaks to the leak checker.
    return startPlayer(folder, loadedgame::gameArgs(server.port(), api, loadedgame::outerBound()),
                       {{"ASAN_OPTIONS", "detect_leaks=0"}});
}

// Seconds from the end of a client's last frame, when it prints its final
// status line, until it has exited: the end of its session, without the
// frames that a busy machine makes slow.
struct EndSeconds {
    double run = -1;
    double control = -1;
};

// Ends a run and its control at the same moment, the way the desktop ends a
// program (SIGTERM, which the client takes as its window being closed), and
// waits for both to exit (at most 60 s).
EndSeconds endTogether(ChildProcess& run, ChildProcess& control) {
    run.signal(SIGTERM);
    control.signal(SIGTERM);
    const Clock::time_point ended = Clock::now();
    const std::array<ChildProcess*, 2> players{&run, &control};
    std::array<std::optional<Clock::time_point>, 2> lastFrame, exited;
    while ((!exited[0] || !exited[1]) && Clock::now() - ended < std::chrono::seconds(60)) {
        for (std::size_t i = 0; i < players.size(); ++i) {
            if (exited[i]) continue;
            const bool running = players[i]->running();
            const Clock::time_point now = Clock::now();
            if (!lastFrame[i] && players[i]->out().find("snapshots received: ") != std::string::npos)
                lastFrame[i] = now;
            if (!running) exited[i] = now;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto seconds = [&](std::size_t i) {
        return exited[i] && lastFrame[i] ? std::chrono::duration<double>(*exited[i] - *lastFrame[i]).count() : -1;
    };
    std::printf("from the last frame to the exit %.2f s, the control %.2f s\n", seconds(0), seconds(1));
    return {seconds(0), seconds(1)};
}

bool servedTarget(const zantest::LoopbackServer& api, const std::string& target) {
    for (const std::string& request : api.requests())
        if (zantest::requestTarget(request) == target) return true;
    return false;
}

bool asked(const SlowWebApi& api, const std::string& target) {
    for (const std::string& t : api.targets())
        if (t == target) return true;
    return false;
}

// A game of a catalog mesh and a character in clothing, in which the
// player's list names a user with a headshot: every kind of download.
std::string everyDownloadScenario() {
    const std::string parts =
        R"([{"id": 1, "n": "Crate", "p": [0, 2, 0], "s": [2, 2, 2], "c": [0.5, 0.5, 0.5], "mesh": 7, "tex": true},
            {"id": 2, "n": "Torso", "m": "Player", "r": 0, "p": [3, 2, 0], "s": [2, 2, 1], "sh": 21, "pa": 22}])";
    return R"({"rules": [
        {"on": "join", "send": {"t": "welcome", "name": "Player", "game": {"id": 5, "name": "Slow"}}},
        {"on": "join", "send": {"t": "players", "list": [{"id": 11, "n": "Player"}, {"id": 12, "n": "Other"}]}},
        {"on": "join", "every": 0.1, "times": 60, "send": {"t": "snapshot", "time": "$now", "full": true,
                                                           "parts": )" +
           parts + R"(}})" + loadedgame::kEmptyGui + "]}";
}

TEST(ClientDownloads, TricklingWebApiDoesNotHoldTheEndOfTheSession) {
    TempFolder folder, controlFolder;
    SlowWebApi api(SlowWebApi::Pace::trickle);
    loadedgame::PictureApi controlApi;
    GameServerProcess server(folder, everyDownloadScenario());
    GameServerProcess controlServer(controlFolder, everyDownloadScenario());
    ASSERT_TRUE(server.started());
    ASSERT_TRUE(controlServer.started());
    ChildProcess player = startPlayerFor(folder, server, api.base());
    ChildProcess control = startPlayerFor(controlFolder, controlServer, controlApi.base());
    // Both sessions end once each has asked for every kind of download: one
    // trickling, the other answered at once.
    const std::vector<std::string> targets{"/items/7/mesh",       "/items/21/clothing",   "/items/22/clothing",
                                           "/render/favicon.rgba", "/render/game/5.rgba",
                                           "/render/avatar/11-headshot.rgba"};
    EXPECT_TRUE(eventually([&] {
        return std::all_of(targets.begin(), targets.end(), [&](const std::string& target) {
            return asked(api, target) && servedTarget(controlApi.server(), target);
        });
    })) << "the state to end in never came";
    const EndSeconds took = endTogether(player, control);
    ASSERT_FALSE(player.running()) << "the client did not stop";
    ASSERT_FALSE(control.running()) << "the control did not stop";
    EXPECT_EQ(player.exitCode(), 0) << player.out() << player.err();
    EXPECT_EQ(control.exitCode(), 0) << control.out() << control.err();
    EXPECT_LT(took.run, took.control + kLongerThanControlSeconds) << "from the last frame to the exit";
    for (const std::string& target : targets) EXPECT_TRUE(asked(api, target)) << target;
}

// A web API whose host name the resolver never answers for, over plain http
// and over https: the session's end must not wait for the lookups.
class NameLookupNeverAnswers : public testing::TestWithParam<const char*> {};

TEST_P(NameLookupNeverAnswers, TheSessionStillEndsAtOnce) {
    TempFolder folder, controlFolder;
    loadedgame::PictureApi controlApi;
    GameServerProcess server(folder, everyDownloadScenario());
    GameServerProcess controlServer(controlFolder, everyDownloadScenario());
    ASSERT_TRUE(server.started());
    ASSERT_TRUE(controlServer.started());
    const std::string lookups = folder / "lookups";
    const auto start = [&](const TempFolder& in, const GameServerProcess& to, const std::string& api) {
        return startPlayer(in, loadedgame::gameArgs(to.port(), api, loadedgame::outerBound()),
                           {{"LD_PRELOAD", ZAN_SILENT_RESOLVER},
                            {"ZAN_SILENT_RESOLVER_LOG", lookups},
                            // The resolver is loaded ahead of the sanitizers' runtime.
                            {"ASAN_OPTIONS", "detect_leaks=0:verify_asan_link_order=0"}});
    };
    ChildProcess player = start(folder, server, GetParam());
    // The control's web API has an address for a name: it looks nothing up.
    ChildProcess control = start(controlFolder, controlServer, controlApi.base());
    // Both end once the silent resolver has been asked for a name and the
    // control's web API for a picture.
    eventually([&] {
        return (!readFile(lookups).empty() && servedTarget(controlApi.server(), "/render/favicon.rgba")) ||
               !player.running() || !control.running();
    });
    const EndSeconds took = endTogether(player, control);
    ASSERT_FALSE(player.running()) << "the client did not stop";
    ASSERT_FALSE(control.running()) << "the control did not stop";
    EXPECT_NE(readFile(lookups).find("api.silent.test"), std::string::npos) << player.out() << player.err();
    EXPECT_EQ(player.termSignal(), 0) << player.out() << player.err();
    EXPECT_EQ(control.termSignal(), 0) << control.out() << control.err();
    EXPECT_LT(took.run, took.control + kLongerThanControlSeconds) << "from the last frame to the exit";
}

INSTANTIATE_TEST_SUITE_P(PlainAndSecure, NameLookupNeverAnswers,
                         testing::Values("http://api.silent.test:8080", "https://api.silent.test"));

// What a client prints once the remote event sent after the crowd has come.
const std::string kAfterTheCrowd = "[client script] after the crowd\n";

// A scene of 2,000 small parts in rows: with clothing, each the torso of a
// character of its own that names a shirt of its own. The crowd comes every
// half second from the join, eight times; after the first, a remote event on
// which the GUI's script prints kAfterTheCrowd. Reliable messages arrive in
// the order they were sent, and the rules due at once go out in the order of
// their times, so a client that has printed it has taken in a snapshot of
// the crowd, however slowly the large snapshots made their way.
std::string crowdScenario(bool clothing) {
    std::string parts;
    for (int i = 0; i < 2000; ++i) {
        parts += std::string(i ? ", " : "") + R"({"id": )" + std::to_string(i + 1) + R"(, "p": [)" +
                 std::to_string(i % 50 - 25) + ", 0.5, " + std::to_string(i / 50 - 60) + R"(], "s": [0.5, 0.5, 0.5])";
        if (clothing)
            parts += R"(, "n": "Torso", "m": "C)" + std::to_string(i) + R"(", "r": 0, "sh": )" + std::to_string(1000 + i);
        else
            parts += R"(, "n": "P")";
        parts += "}";
    }
    const std::string script = "game:GetService('ReplicatedStorage').Crowd.OnClientEvent:Connect("
                               "function() print('after the crowd') end)";
    return R"({"rules": [{"on": "join", "send": {"t": "welcome", "name": "Player"}})" +
           loadedgame::kPlayersAndSnapshots +
           R"(, {"on": "join", "send": {"t": "gui", "shared": [{"c": "RemoteEvent", "n": "Crowd"}],
                "tree": {"c": "PlayerGui", "n": "PlayerGui",
                         "k": [{"c": "LocalScript", "n": "Marker", "p": {"Source": ")" + script + R"("}}]}}})" +
           R"(, {"on": "join", "every": 0.5, "times": 8, "send": {"t": "snapshot", "time": "$now", "full": true,
                                                                 "parts": [)" + parts + "]}}" +
           R"(, {"on": "join", "after": 0.25, "send": {"t": "remote", "name": "Crowd", "args": []}}]})";
}

TEST(ClientDownloads, TwoThousandClothingItemsStartAtMostSixDownloads) {
    TempFolder folder, plainFolder;
    // The clothing never comes: every download the crowd starts stays open.
    SlowWebApi api(SlowWebApi::Pace::trickle, "/clothing");
    // The scene without clothing is also the control of the end.
    loadedgame::PictureApi plainApi;
    GameServerProcess server(folder, crowdScenario(true));
    GameServerProcess plainServer(plainFolder, crowdScenario(false));
    ASSERT_TRUE(server.started());
    ASSERT_TRUE(plainServer.started());
    ChildProcess player = startPlayerFor(folder, server, api.base());
    ChildProcess plainPlayer = startPlayerFor(plainFolder, plainServer, plainApi.base());
    const auto clothingRequests = [&api] {
        std::size_t count = 0;
        for (const std::string& target : api.targets()) count += target.ends_with("/clothing");
        return count;
    };

    // Both sessions end together once both have taken in the crowd (so that
    // the one without clothing has held it too) and its clothing has been
    // asked for. Its large snapshots come as fast as the clients' frames
    // take them in, which a busy machine makes slow: the bound is far past
    // what that needs.
    const auto tookInTheCrowd = [](const ChildProcess& client) {
        return client.out().find(kAfterTheCrowd) != std::string::npos;
    };
    ASSERT_TRUE(eventually(
        [&] { return tookInTheCrowd(player) && tookInTheCrowd(plainPlayer) && clothingRequests() >= 6; },
        std::chrono::seconds(120)))
        << "the crowd taken in with clothing " << tookInTheCrowd(player) << ", without "
        << tookInTheCrowd(plainPlayer) << "; clothing asked for " << clothingRequests() << " times";
    const EndSeconds took = endTogether(player, plainPlayer);
    ASSERT_FALSE(player.running()) << "the client did not stop";
    ASSERT_FALSE(plainPlayer.running()) << "the client without clothing did not stop";
    EXPECT_EQ(player.exitCode(), 0) << player.out() << player.err();
    EXPECT_EQ(plainPlayer.exitCode(), 0) << plainPlayer.out() << plainPlayer.err();
    EXPECT_LT(took.run, took.control + kLongerThanControlSeconds) << "from the last frame to the exit";

    EXPECT_GE(clothingRequests(), 6u);
    EXPECT_LE(api.mostOpen(), 6u);
    for (const std::string& request : plainApi.server().requests())
        EXPECT_FALSE(zantest::requestTarget(request).ends_with("/clothing")) << request;
    EXPECT_LT(player.peakMemoryKb(), plainPlayer.peakMemoryKb() + 100 * 1024)
        << "with clothing " << player.peakMemoryKb() << " KiB, without " << plainPlayer.peakMemoryKb() << " KiB";
}

}  // namespace

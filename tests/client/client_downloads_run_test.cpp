// The client's downloads against a hostile web API, as a player would meet
// it: one that trickles every answer a byte a second must not hold the end
// of the session, and 2,000 parts naming distinct clothing items against one
// that never answers must not start more than 6 clothing downloads at once
// or cost memory beyond the same scene without clothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/client/loaded_game.h"
#include "tests/client/player_process.h"
#include "tests/support/child_process.h"
#include "tests/support/game_server_process.h"
#include "tests/support/slow_web_api.h"

namespace {

using Clock = std::chrono::steady_clock;
using zantest::SlowWebApi;

// How long after the end of its session the client must have exited; a
// session whose end waited for its downloads would take 16 s (four waits of
// 4 s each).
constexpr double kEndWithinSeconds = 2;
// A crowd of 2,000 parts takes a while to tear down under the sanitizers.
constexpr double kCrowdEndWithinSeconds = 5;

ChildProcess startPlayerFor(const TempFolder& folder, const GameServerProcess& server, const std::string& api) {
    // The software driver's caches would look like leaks to the leak checker.
    return startPlayer(folder, loadedgame::gameArgs(server.port(), api, loadedgame::outerBound()),
                       {{"ASAN_OPTIONS", "detect_leaks=0"}});
}

// Seconds from `since` until the player has exited (at most 60).
double secondsUntilExit(ChildProcess& player, Clock::time_point since) {
    player.wait(std::chrono::seconds(60));
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Ends the session once `ready` holds, as closing the window does, and
// returns the seconds from then until the client has exited (at most 60).
template <typename Ready>
double secondsToEndOnce(ChildProcess& player, Ready&& ready) {
    EXPECT_TRUE(eventually(ready)) << "the state to end in never came";
    const Clock::time_point ended = Clock::now();
    loadedgame::endRunWhen(player, [] { return true; });
    return secondsUntilExit(player, ended);
}

// The snapshots the client took in, from its final status line; -1 without one.
int snapshotsReceived(const ChildProcess& player) {
    const std::string out = player.out();
    const std::string prefix = "snapshots received: ";
    const std::size_t at = out.rfind(prefix);
    return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + prefix.size());
}

bool asked(const SlowWebApi& api, const std::string& target) {
    for (const std::string& t : api.targets())
        if (t == target) return true;
    return false;
}

TEST(ClientDownloads, TricklingWebApiDoesNotHoldTheEndOfTheSession) {
    TempFolder folder;
    SlowWebApi api(SlowWebApi::Pace::trickle);
    const std::string parts =
        R"([{"id": 1, "n": "Crate", "p": [0, 2, 0], "s": [2, 2, 2], "c": [0.5, 0.5, 0.5], "mesh": 7, "tex": true},
            {"id": 2, "n": "Torso", "m": "Player", "r": 0, "p": [3, 2, 0], "s": [2, 2, 1], "sh": 21, "pa": 22}])";
    GameServerProcess server(folder, R"({"rules": [
        {"on": "join", "send": {"t": "welcome", "name": "Player", "game": {"id": 5, "name": "Slow"}}},
        {"on": "join", "send": {"t": "players", "list": [{"id": 11, "n": "Player"}, {"id": 12, "n": "Other"}]}},
        {"on": "join", "every": 0.1, "times": 60, "send": {"t": "snapshot", "time": "$now", "full": true,
                                                           "parts": )" + parts + R"(}})" +
                                             loadedgame::kEmptyGui + "]}");
    ASSERT_TRUE(server.started());
    ChildProcess player = startPlayerFor(folder, server, api.base());
    // The session ends once every kind of download is under way, trickling.
    const std::vector<std::string> targets{"/items/7/mesh",       "/items/21/clothing",   "/items/22/clothing",
                                           "/render/favicon.rgba", "/render/game/5.rgba",
                                           "/render/avatar/11-headshot.rgba"};
    const double took = secondsToEndOnce(player, [&] {
        return std::all_of(targets.begin(), targets.end(),
                           [&](const std::string& target) { return asked(api, target); });
    });
    ASSERT_FALSE(player.running()) << "the client did not stop";
    EXPECT_EQ(player.exitCode(), 0) << player.out() << player.err();
    EXPECT_LT(took, kEndWithinSeconds) << "from the end of the session to the exit";
    for (const std::string& target : targets) EXPECT_TRUE(asked(api, target)) << target;
}

// The crowd's snapshots: every half second from the join, eight in all.
constexpr double kCrowdSeconds = 3.5;

// Whether the client has sent two "input" messages since the server sent the
// crowd's last snapshot (with a margin for the way there), that is whether it
// has polled the network in a whole frame since.
bool ranPastTheCrowd(const GameServerProcess& server) {
    double joined = -1;
    int later = 0;
    for (const zan::Json& entry : server.record()) {
        const std::string type = entry.at("message").at("t").str();
        if (type == "join" && joined < 0) joined = entry.at("time").num();
        if (type == "input" && joined >= 0 && entry.at("time").num() > joined + kCrowdSeconds + 0.1) ++later;
    }
    return later >= 2;
}

// Ends the player the way the desktop ends a program once the silent
// resolver has been asked for a name, and gives the seconds from then until
// it has exited (at most 60).
double secondsToEndDuringALookup(ChildProcess& player, const std::string& lookups) {
    eventually([&] { return !readFile(lookups).empty() || !player.running(); });
    const Clock::time_point asked = Clock::now();
    player.signal(SIGTERM);
    return secondsUntilExit(player, asked);
}

// A web API whose host name the resolver never answers for, over plain http
// and over https: the session's end must not wait for the lookups.
class NameLookupNeverAnswers : public testing::TestWithParam<const char*> {};

TEST_P(NameLookupNeverAnswers, TheSessionStillEndsAtOnce) {
    TempFolder folder;
    const std::string parts =
        R"([{"id": 1, "n": "Crate", "p": [0, 2, 0], "s": [2, 2, 2], "c": [0.5, 0.5, 0.5], "mesh": 7, "tex": true},
            {"id": 2, "n": "Torso", "m": "Player", "r": 0, "p": [3, 2, 0], "s": [2, 2, 1], "sh": 21, "pa": 22}])";
    GameServerProcess server(folder, R"({"rules": [
        {"on": "join", "send": {"t": "welcome", "name": "Player", "game": {"id": 5, "name": "Silent"}}},
        {"on": "join", "send": {"t": "players", "list": [{"id": 11, "n": "Player"}]}},
        {"on": "join", "every": 0.1, "times": 60, "send": {"t": "snapshot", "time": "$now", "full": true,
                                                           "parts": )" + parts + R"(}})" +
                                     loadedgame::kEmptyGui + "]}");
    ASSERT_TRUE(server.started());
    const std::string lookups = folder / "lookups";
    const std::vector<std::string> args{"--port", std::to_string(server.port()), "--api", GetParam(), "--seconds", "60"};
    ChildProcess player = startPlayer(folder, args,
                                      {{"LD_PRELOAD", ZAN_SILENT_RESOLVER},
                                       {"ZAN_SILENT_RESOLVER_LOG", lookups},
                                       // The resolver is loaded ahead of the sanitizers' runtime.
                                       {"ASAN_OPTIONS", "detect_leaks=0:verify_asan_link_order=0"}});
    const double took = secondsToEndDuringALookup(player, lookups);
    ASSERT_FALSE(player.running()) << "the client did not stop";
    EXPECT_NE(readFile(lookups).find("api.silent.test"), std::string::npos) << player.out() << player.err();
    EXPECT_EQ(player.termSignal(), 0) << player.out() << player.err();
    EXPECT_LT(took, kEndWithinSeconds) << "from the end of play to the exit";
    std::printf("ended %.2f s after a lookup began\n", took);
}

INSTANTIATE_TEST_SUITE_P(PlainAndSecure, NameLookupNeverAnswers,
                         testing::Values("http://api.silent.test:8080", "https://api.silent.test"));

// A scene of 2,000 small parts in rows: with clothing, each the torso of a
// character of its own that names a shirt of its own.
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
    return R"({"rules": [{"on": "join", "send": {"t": "welcome", "name": "Player"}})" +
           loadedgame::kPlayersAndSnapshots + loadedgame::kEmptyGui +
           R"(, {"on": "join", "every": 0.5, "times": 8, "send": {"t": "snapshot", "time": "$now", "full": true,
                                                                 "parts": [)" + parts + "]}}]}";
}

TEST(ClientDownloads, TwoThousandClothingItemsStartAtMostSixDownloads) {
    TempFolder folder, plainFolder;
    SlowWebApi api(SlowWebApi::Pace::silent, "/clothing");
    SlowWebApi plainApi(SlowWebApi::Pace::silent, "/clothing");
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

    // Both sessions end together, as closing their windows does, once both
    // have run on past the crowd's last snapshot.
    ASSERT_TRUE(eventually([&] {
        return ranPastTheCrowd(server) && ranPastTheCrowd(plainServer) && clothingRequests() >= 6;
    })) << "the crowd's snapshots were not all taken in, or its clothing not asked for";
    const Clock::time_point ended = Clock::now();
    player.signal(SIGTERM);
    plainPlayer.signal(SIGTERM);
    const double took = secondsUntilExit(player, ended);
    ASSERT_FALSE(player.running()) << "the client did not stop";
    EXPECT_EQ(player.exitCode(), 0) << player.out() << player.err();
    EXPECT_LT(took, kCrowdEndWithinSeconds) << "from the end of the session to the exit";
    ASSERT_TRUE(plainPlayer.wait(std::chrono::seconds(60)));
    EXPECT_EQ(plainPlayer.exitCode(), 0) << plainPlayer.out() << plainPlayer.err();
    // Beyond the five empty snapshots of the start, the client without
    // clothing had the crowd, too.
    EXPECT_GT(snapshotsReceived(plainPlayer), 5) << plainPlayer.out();

    EXPECT_GE(clothingRequests(), 6u);
    EXPECT_LE(api.mostOpen(), 6u);
    EXPECT_EQ(plainApi.mostOpen(), 0u);
    EXPECT_LT(player.peakMemoryKb(), plainPlayer.peakMemoryKb() + 100 * 1024)
        << "with clothing " << player.peakMemoryKb() << " KiB, without " << plainPlayer.peakMemoryKb() << " KiB";
}

}  // namespace

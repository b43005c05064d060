// Local scripts that use up every frame's script time, as a hostile game
// would: the built client keeps drawing frames, another script's waits still
// come round, memory stays bounded and the session ends on time.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/client/loaded_game.h"
#include "tests/client/player_process.h"
#include "tests/support/child_process.h"
#include "tests/support/game_server_process.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kRunSeconds = 6;
constexpr double kEndWithinSeconds = 3;
constexpr long kMemoryLimitKb = 1300 * 1024;

// A game whose first script connects 20,000 Heartbeat listeners and one that
// spins inside a gsub callback every frame, and whose second script waits a
// frame at a time and prints how often it came round.
std::string spinningScenario() {
    const std::string hostile =
        "local rs = game:GetService('RunService') "
        "for i = 1, 20000 do rs.Heartbeat:Connect(function() end) end "
        "rs.Heartbeat:Connect(function() string.gsub('a', 'a', function() while true do end end) end)";
    const std::string waiting = "local n = 0 while true do task.wait() n += 1 print('served ' .. n) end";
    const std::string tree = R"({"c": "PlayerGui", "n": "PlayerGui", "k": [)"
                             R"({"c": "LocalScript", "n": "Hostile", "p": {"Source": ")" + hostile + R"("}},)"
                             R"({"c": "LocalScript", "n": "Waiting", "p": {"Source": ")" + waiting + R"("}}]})";
    return loadedgame::guiGame(tree);
}

int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

TEST(ClientScriptLoad, ScriptsThatUseEveryFrameLeaveTheClientDrawingAndEndingOnTime) {
    TempFolder folder;
    loadedgame::PictureApi api;
    GameServerProcess server(folder, spinningScenario());
    ASSERT_TRUE(server.started());
    // The software driver's caches would look like leaks to the leak checker.
    ChildProcess player = startPlayer(folder, {"--port", std::to_string(server.port()), "--api", api.base(),
                                               "--seconds", std::to_string(kRunSeconds)},
                                      {{"ASAN_OPTIONS", "detect_leaks=0"}});
    eventually([&] { return loadedgame::received(server, "join"); });
    const Clock::time_point joined = Clock::now();
    ASSERT_TRUE(player.wait(std::chrono::seconds(60))) << "the client did not stop";
    const double took = std::chrono::duration<double>(Clock::now() - joined).count();
    EXPECT_EQ(player.exitCode(), 0) << player.out() << player.err();
    server.stop();
    const std::string out = player.out();
    EXPECT_LT(took, kRunSeconds + kEndWithinSeconds) << "from the join to the exit";
    // The listener spinning where it cannot be paused runs to its own limit;
    // then its script pays for what it overran, while the waiting script
    // comes round every frame.
    constexpr int kFewestFrames = 5;
    EXPECT_GE(countOf(out, "Script timeout: exhausted allowed execution time"), 1) << out;
    EXPECT_GE(countOf(out, "[client script] served "), kFewestFrames) << out;
    EXPECT_LT(player.peakMemoryKb(), kMemoryLimitKb);
}

}  // namespace

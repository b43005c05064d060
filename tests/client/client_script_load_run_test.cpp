// Local scripts that use up every frame's script time, as a hostile game
// would: the built client keeps drawing frames, another script's waits still
// come round, memory stays bounded and the session ends on time.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/client/loaded_game.h"
#include "tests/client/player_process.h"
#include "tests/support/child_process.h"
#include "tests/support/game_server_process.h"

namespace {

using Clock = std::chrono::steady_clock;

// From the window's close to the exit: the frame under way may still run a
// listener to a thread's 3 s limit, and then the session is torn down; the
// rest allows for what a busy machine adds to both. A client that went on
// running the scripts' backlog, or waited for them, would take far longer.
constexpr double kEndWithinSeconds = 3 + 10;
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
    std::vector<std::string> args = {"--port", std::to_string(server.port()), "--api", api.base()};
    for (const std::string& arg : loadedgame::outerBound()) args.push_back(arg);
    ChildProcess player = startPlayer(folder, args, {{"ASAN_OPTIONS", "detect_leaks=0"}});
    // The waiting script comes round frame after frame beside the hostile
    // one, whose listener spinning where it cannot be paused runs to its own
    // limit and whose flood of turns is dropped; the window's close ends it all.
    constexpr int kFewestFrames = 5;
    Clock::time_point closed;
    loadedgame::endRunWhen(player, [&] {
        closed = Clock::now();
        return countOf(player.out(), "[client script] served ") >= kFewestFrames;
    });
    ASSERT_TRUE(player.wait(std::chrono::seconds(60))) << "the client did not stop";
    const double took = std::chrono::duration<double>(Clock::now() - closed).count();
    EXPECT_EQ(player.exitCode(), 0) << player.out() << player.err();
    server.stop();
    const std::string out = player.out();
    EXPECT_GE(countOf(out, "[client script] served "), kFewestFrames) << out;
    EXPECT_LT(took, kEndWithinSeconds) << "from the close to the exit";
    EXPECT_EQ(countOf(out, "Script error: Waiting:"), 0) << out;
    EXPECT_LT(player.peakMemoryKb(), kMemoryLimitKb);
}

}  // namespace

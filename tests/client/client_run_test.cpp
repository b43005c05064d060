// The client as a player runs it, in a real window: timed runs with and
// without a game server, the join handshake, welcome, snapshots, kick and
// teleport against test game servers, the final status line, the screenshot
// and the exit code.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "core/json.h"
#include "tests/client/loaded_game.h"
#include "tests/client/player_process.h"
#include "tests/support/child_process.h"
#include "tests/support/game_server_process.h"
#include "tests/support/ppm_image.h"

namespace {

class ClientRun : public testing::Test {
protected:
    // The client with its per-user folders inside the test's folder. The
    // overlay's blended text makes the software GL driver build caches that
    // it keeps until its module is unloaded at exit, which the leak checker
    // cannot tell from the program's own; the overlay's drawing is
    // leak-checked in process (client_drawing_test), so these runs skip it.
    ChildProcess client(const std::vector<std::string>& args) {
        return startPlayer(folder, args, {{"ASAN_OPTIONS", "detect_leaks=0"}});
    }
    static std::string finished(ChildProcess& process) {
        EXPECT_TRUE(process.wait(std::chrono::seconds(60))) << "the client did not stop";
        return process.out();
    }

    TempFolder folder;
};

TEST_F(ClientRun, TimedRunWithoutAServerSavesTheLoadingScreenAndEndsUnwelcomed) {
    const std::string shot = folder / "shot.ppm";
    ChildProcess player = client({"--port", std::to_string(freeUdpPort()), "--seconds", "1", "--screenshot", shot});
    const std::string out = finished(player);
    EXPECT_EQ(player.exitCode(), 1);

    std::smatch saved;
    ASSERT_TRUE(std::regex_search(out, saved, std::regex("screenshot (\\d+)x(\\d+) saved to (.*)\n"))) << out;
    EXPECT_EQ(saved[3], shot);
    EXPECT_NE(out.find("snapshots received: 0, status: connecting\n"), std::string::npos) << out;
    EXPECT_LT(out.find("screenshot"), out.find("snapshots received"));

    const Ppm image = readPpm(shot);
    EXPECT_EQ(std::to_string(image.width), saved[1]);
    EXPECT_EQ(std::to_string(image.height), saved[2]);
    EXPECT_EQ(image.width, 1280);
    EXPECT_EQ(image.height, 720);
    // Never welcomed: the loading screen covers the window, its "Connecting
    // to the game..." in light text from half its height.
    for (const auto& [x, y] : {std::pair{0, 0}, {1279, 0}, {640, 340}, {0, 719}, {1279, 719}})
        EXPECT_EQ(image.at(x, y), (std::array<int, 3>{14, 17, 23})) << x << "," << y;
    int lit = 0;
    for (int y = 360; y < 390; ++y)
        for (int x = 440; x < 840; ++x)
            if (image.at(x, y)[0] + image.at(x, y)[1] + image.at(x, y)[2] > 500) ++lit;
    EXPECT_GT(lit, 200);
    EXPECT_FALSE(std::filesystem::exists(folder / "appdata/Zandrel/player-crash.log"));
}

TEST_F(ClientRun, TimedRunWithoutScreenshotOnlyStops) {
    ChildProcess player = client({"--port", std::to_string(freeUdpPort()), "--seconds", "0.3"});
    const std::string out = finished(player);
    EXPECT_EQ(player.exitCode(), 1);
    EXPECT_EQ(out, "snapshots received: 0, status: connecting\n") << player.err();
}

TEST_F(ClientRun, ConnectsToTheGameServerAndLeavesItAtTheEnd) {
    GameServerProcess server(folder, R"({"rules": []})");
    ASSERT_TRUE(server.started());
    ChildProcess player = client({"--port", std::to_string(server.port()), "--seconds", "1", "--ticket", "t1"});
    const std::string out = finished(player);
    EXPECT_EQ(player.exitCode(), 1);  // a server that never welcomes
    EXPECT_NE(out.find("snapshots received: 0, status: connecting\n"), std::string::npos) << out;

    // The client's connection closes when its session ends.
    ASSERT_TRUE(eventually([&] { return !server.record().empty(); }));
    const std::vector<zan::Json> record = server.record();
    EXPECT_EQ(record.back().at("left").boolean(), true) << record.back().dump();
    EXPECT_EQ(record.back().at("peer").num(), 1);
}

// Ends the client's run (as the desktop does) once the server has recorded
// `count` input messages from it at least `after` seconds past its join. A
// client sends them only once welcomed, at most one a frame, each after
// taking in what had arrived before its frame began: the second of two
// comes from a frame that began after the first was sent.
void endOnceInputsArrive(ChildProcess& player, const GameServerProcess& server, int count, double after = 0) {
    loadedgame::endRunWhen(player, [&] {
        double joined = -1;
        int inputs = 0;
        for (const zan::Json& entry : server.record()) {
            const std::string type = entry.at("message").at("t").str();
            if (type == "join") joined = entry.at("time").num();
            if (type == "input" && joined >= 0 && entry.at("time").num() >= joined + after) ++inputs;
        }
        return inputs >= count;
    });
}

// The messages the server received from its clients, in order.
std::vector<zan::Json> messagesIn(const std::vector<zan::Json>& record) {
    std::vector<zan::Json> messages;
    for (const zan::Json& entry : record)
        if (entry.object().contains("message")) messages.push_back(entry);
    return messages;
}

TEST_F(ClientRun, JoinsWithTicketAndJobAndIsWelcomed) {
    GameServerProcess server(folder, R"({"rules": [{"on": "join", "send": {"t": "welcome", "name": "Ann"}}]})");
    ASSERT_TRUE(server.started());
    ChildProcess player = client({"--port", std::to_string(server.port()), "--seconds", "60", "--ticket",
                                  "ticket-7f3a", "--job", "job-01"});
    endOnceInputsArrive(player, server, 1);
    const std::string out = finished(player);
    EXPECT_EQ(player.exitCode(), 0) << player.err();
    EXPECT_EQ(out, "snapshots received: 0, status: playing as Ann\n");

    const std::vector<zan::Json> messages = messagesIn(server.record());
    ASSERT_FALSE(messages.empty());
    // The join is the first thing the client says, once, reliably.
    EXPECT_EQ(messages[0].at("message").dump(), R"({"job":"job-01","t":"join","ticket":"ticket-7f3a"})");
    EXPECT_EQ(messages[0].at("channel").num(), 0);
    for (std::size_t i = 1; i < messages.size(); ++i) EXPECT_NE(messages[i].at("message").at("t").str(), "join");
}

TEST_F(ClientRun, CountsTheSnapshotsItBuffers) {
    // The second snapshot is no later than the first, so it is not buffered.
    GameServerProcess server(folder, R"({"rules": [
        {"on": "join", "send": {"t": "welcome", "name": "Ann"}},
        {"on": "join", "send": {"t": "snapshot", "time": 1000, "full": true, "lighting": {"clock": 9}}},
        {"on": "join", "after": 0.1, "send": {"t": "snapshot", "time": 1000, "full": true}},
        {"on": "join", "after": 0.2, "send": {"t": "snapshot", "time": 1000.5, "gone": [1]}}]})");
    ASSERT_TRUE(server.started());
    ChildProcess player = client({"--port", std::to_string(server.port()), "--seconds", "60"});
    // Two inputs after the last snapshot was sent: it has been taken in.
    endOnceInputsArrive(player, server, 2, 0.3);
    const std::string out = finished(player);
    EXPECT_EQ(player.exitCode(), 0) << player.err();
    EXPECT_EQ(out, "snapshots received: 2, status: playing as Ann\n");
}

TEST_F(ClientRun, KickEndsTheSessionWithItsText) {
    const std::string shot = folder / "shot.ppm";
    GameServerProcess server(folder, R"({"rules": [
        {"on": "join", "send": {"t": "welcome", "name": "Ann"}},
        {"on": "join", "after": 0.2, "send": {"t": "kick", "reason": "The server is shutting down."}}]})");
    ASSERT_TRUE(server.started());
    ChildProcess player =
        client({"--port", std::to_string(server.port()), "--seconds", "30", "--screenshot", shot});
    const std::string out = finished(player);
    EXPECT_EQ(player.exitCode(), 0);  // it had been welcomed
    EXPECT_EQ(out, "snapshots received: 0, status: kicked: The server is shutting down.\n");
    EXPECT_NE(player.err().find("kicked: The server is shutting down.\n"), std::string::npos) << player.err();
    // Ended by the kick, long before its time limit would take the screenshot.
    EXPECT_FALSE(std::filesystem::exists(shot));
}

TEST_F(ClientRun, TeleportReconnectsToTheNamedServerWithTheNewTicket) {
    TempFolder secondFolder;
    GameServerProcess second(secondFolder, R"({"rules": [{"on": "join", "send": {"t": "welcome", "name": "Bea"}}]})");
    ASSERT_TRUE(second.started());
    GameServerProcess first(folder, R"({"rules": [
        {"on": "join", "send": {"t": "welcome", "name": "Ann"}},
        {"on": "join", "after": 0.2, "send": {"t": "teleport", "host": "127.0.0.1", "port": )" +
                                        std::to_string(second.port()) +
                                        R"(, "job_id": "job-b", "ticket": "ticket-b"}}]})");
    ASSERT_TRUE(first.started());
    ChildProcess player = client({"--port", std::to_string(first.port()), "--seconds", "60", "--ticket", "ticket-a",
                                  "--job", "job-a"});
    endOnceInputsArrive(player, second, 1);
    const std::string out = finished(player);
    EXPECT_EQ(player.exitCode(), 0) << player.err();
    EXPECT_EQ(out,
              "snapshots received: 0, status: teleporting\n"
              "snapshots received: 0, status: playing as Bea\n");

    const std::vector<zan::Json> firstMessages = messagesIn(first.record());
    ASSERT_FALSE(firstMessages.empty());
    EXPECT_EQ(firstMessages[0].at("message").at("ticket").str(), "ticket-a");
    const std::vector<zan::Json> secondMessages = messagesIn(second.record());
    ASSERT_FALSE(secondMessages.empty());
    EXPECT_EQ(secondMessages[0].at("message").dump(), R"({"job":"job-b","t":"join","ticket":"ticket-b"})");
    // The first server saw its client go.
    ASSERT_TRUE(eventually([&] {
        const std::vector<zan::Json> record = first.record();
        return !record.empty() && record.back().at("left").boolean();
    }));
}

TEST_F(ClientRun, ServerThatNeverAnswersTheJoinEndsItAfter18Seconds) {
    const std::string shot = folder / "shot.ppm";
    GameServerProcess server(folder, R"({"rules": []})");
    ASSERT_TRUE(server.started());
    ChildProcess player = client({"--port", std::to_string(server.port()), "--seconds", "40", "--screenshot", shot});
    const std::string out = finished(player);
    EXPECT_EQ(player.exitCode(), 1);
    EXPECT_EQ(out,
              "snapshots received: 0, status: Couldn't join the game server. Open the game page and press Play "
              "again.\n");
    const std::string failed =
        "game server 127.0.0.1 port " + std::to_string(server.port()) + ": no welcome within 18 seconds of the join\n";
    EXPECT_NE(player.err().find(failed), std::string::npos) << player.err();
    EXPECT_FALSE(std::filesystem::exists(shot));
    EXPECT_EQ(messagesIn(server.record()).at(0).at("message").at("t").str(), "join");
}

}  // namespace

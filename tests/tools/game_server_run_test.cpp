// The test game server as the end-to-end tests use it: a real process, real
// ENet clients, a scenario played and every message recorded.
#include <gtest/gtest.h>

#include "net/net.h"
#include "tests/support/child_process.h"
#include "tests/support/game_server_process.h"

namespace {

// For messages that need no member besides their type.
zan::Json message(const std::string& type) {
    return zan::Json(zan::Json::Object{{"t", type}});
}

// Polls the client until condition holds (at most as long as eventually waits).
bool pollUntil(zan::NetClient& client, std::vector<zan::Json>& received, const std::function<bool()>& condition) {
    // Messages are appended to received and never cleared, so indexes keep counting across calls.
    // The condition is checked after each poll and sees what that poll brought.
    return eventually([&] {
        client.poll(5, [&](const zan::Json& m) { received.push_back(m); });
        return condition();
    });
}

// The messages are checked from both ends: what the client receives, then what the server wrote
// down, including the channel each one came in on.
TEST(GameServer, PlaysTheScenarioAndRecordsWhatClientsSend) {
    TempFolder folder;
    GameServerProcess server(folder, R"({"rules": [
        {"on": "join", "send": {"t": "welcome", "name": "Tester"}},
        {"on": "join", "after": 0.05, "every": 0.02, "times": 3, "reliable": false,
         "send": {"t": "snapshot", "time": "$now"}},
        {"on": "chat", "send": {"t": "notice", "text": "got it"}},
        {"on": "bye", "disconnect": true}]})");
    ASSERT_TRUE(server.started());

    zan::NetClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", server.port(), 5000));
    std::vector<zan::Json> received;
    client.send(zan::Json(zan::Json::Object{{"t", "join"}, {"ticket", "abc"}, {"job", "j1"}}), true);
    // Four messages: the welcome and three snapshots. The welcome has no delay while the first
    // snapshot waits 0.05 s, which fixes their order.
    ASSERT_TRUE(pollUntil(client, received, [&] { return received.size() >= 4; }));
    EXPECT_EQ(received[0].dump(), R"({"name":"Tester","t":"welcome"})");
    double previous = 0;
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(received[i].at("t").str(), "snapshot");
        // "$now" must be filled in anew for each repeat; one value reused would fail here.
        EXPECT_GT(received[i].at("time").num(), previous);
        previous = received[i].at("time").num();
    }

    client.send(zan::Json(zan::Json::Object{{"t", "chat"}, {"text", "hello"}}), false);
    ASSERT_TRUE(pollUntil(client, received, [&] { return received.size() >= 5; }));
    // Being the fifth message, it also shows that no fourth snapshot came before it.
    EXPECT_EQ(received[4].dump(), R"({"t":"notice","text":"got it"})");

    client.send(message("bye"), true);
    ASSERT_TRUE(pollUntil(client, received, [&] { return !client.connected(); }));

    // The record comes from another process and may lag behind the client, so the test waits for
    // its four entries: join, chat, bye and the leaving.
    ASSERT_TRUE(eventually([&] { return server.record().size() >= 4; }));
    const std::vector<zan::Json> record = server.record();
    EXPECT_EQ(record[0].at("message").dump(), R"({"job":"j1","t":"join","ticket":"abc"})");
    EXPECT_EQ(record[0].at("channel").num(), 0) << "reliable";
    EXPECT_EQ(record[1].at("message").at("t").str(), "chat");
    EXPECT_EQ(record[1].at("channel").num(), 1) << "unreliable";
    EXPECT_EQ(record[2].at("message").at("t").str(), "bye");
    EXPECT_TRUE(record[3].at("left").boolean());
    for (const zan::Json& entry : record) EXPECT_EQ(entry.at("peer").num(), 1);
    EXPECT_LE(record[0].at("time").num(), record[3].at("time").num());
    EXPECT_EQ(server.stop(), 0);
}

// The rule has a trigger but nothing to do. A free port is passed so that a taken one cannot be
// the reason the server ends.
TEST(GameServer, RefusesABadScenario) {
    TempFolder folder;
    writeFile(folder / "bad.json", R"({"rules": [{"on": "join"}]})");
    ChildProcess server(ZAN_GAME_SERVER, {"--port", std::to_string(freeUdpPort()), "--scenario", folder / "bad.json"});
    ASSERT_TRUE(server.wait(std::chrono::seconds(10)));
    EXPECT_EQ(server.exitCode(), 2);
    // Rules are counted from 0 in the message.
    EXPECT_NE(server.err().find("scenario rule 0"), std::string::npos) << server.err();
}

}  // namespace

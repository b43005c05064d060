// The join handshake against a real server in this process: the "join" once
// the connection is up, the two 18 s limits (driven through the session
// clock, not waited for), and the end of a session whose connection is lost,
// with the line on standard error that names the server and what failed.
// No window is needed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/dispatcher.h"
#include "client/join_watchdog.h"
#include "net/net.h"
#include "tests/client/hud/pictures_fixture.h"
#include "tests/support/child_process.h"

namespace {

using zan::Json;

constexpr const char* joinError = "Couldn't join the game server. Open the game page and press Play again.";
constexpr const char* lostError = "You lost the connection to the game server.";

struct Received {
    int peer;
    Json message;
    int channel;
};

// What the watchdog and the dispatcher work on: the connection, the status
// and what the messages change.
struct Session {
    explicit Session(const Options& options) : options(options) {
        hudtest::cacheFolder();  // the welcome's downloads use a cache folder of the test's own
        join.connectStarted = net.startConnect(options.host, options.port);
    }
    void watch() { watchJoin(join, status, net, options, now); }
    void receive(const Json& message) {
        dispatchMessage(message,
                        {status, options, now, tools, maze, controls, snapshots, lighting, snapshotCount, gui, hud,
                         passDialog, loading});
    }

    const Options& options;
    zan::NetClient net;
    JoinWatch join;
    SessionStatus status;
    double now = 0;
    std::vector<ToolSlot> tools;
    MazeRound maze;
    Controls controls;
    SnapshotState snapshots;
    zan::LightingParams lighting;
    int snapshotCount = 0;
    guiclient::Gui gui;
    social::Hud hud;
    PassDialog passDialog;
    loading::Screen loading;
};

class JoinWatchdog : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.listen(options.port, 4));
        options.ticket = "ticket-1";
        options.job = "job-1";
    }

    // Services both ends once; the client's messages go to the dispatcher.
    void pump(Session& session) {
        session.net.poll(0, [&](const Json& message) { session.receive(message); });
        server.poll(
            0, [&](int peer, const Json& message, int channel) { received.push_back({peer, message, channel}); },
            [&](int peer) { left.push_back(peer); });
    }
    void connect(Session& session) {
        ASSERT_TRUE(eventually([&] {
            pump(session);
            return session.net.connected() && server.peerCount() == 1;
        }));
    }
    void sendJoin(Session& session) {
        connect(session);
        session.now = 2;
        session.watch();
        ASSERT_TRUE(eventually([&] {
            pump(session);
            return !received.empty();
        }));
    }
    // One watchdog step that ends the session with the player's text, and
    // names the server and what failed on standard error.
    void expectWatchEnds(Session& session, const char* text, const std::string& how) {
        testing::internal::CaptureStderr();
        session.watch();
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "game server 127.0.0.1 port " + std::to_string(options.port) + ": " + how + "\n");
        EXPECT_EQ(session.status.text, text);
        EXPECT_EQ(session.status.error, text);
        EXPECT_FALSE(session.status.running);
    }

    Options options = [] {
        Options o;
        o.port = freeUdpPort();
        o.api.clear();  // no web API: the loading screen's downloads fail at once
        return o;
    }();
    zan::NetServer server;
    std::vector<Received> received;
    std::vector<int> left;
};

TEST_F(JoinWatchdog, SendsJoinWithTicketAndJobOnceConnected) {
    Session session(options);
    session.now = 0.5;
    session.watch();  // not connected yet: nothing is sent, nothing fails
    EXPECT_FALSE(session.join.joinSent);
    EXPECT_TRUE(session.status.running);

    sendJoin(session);
    EXPECT_TRUE(session.join.joinSent);
    EXPECT_EQ(session.join.joinTime, 2);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].message.dump(), R"({"job":"job-1","t":"join","ticket":"ticket-1"})");
    EXPECT_EQ(received[0].channel, 0);  // reliable

    // Only once per session.
    session.now = 3;
    session.watch();
    pump(session);
    EXPECT_EQ(received.size(), 1u);
    EXPECT_TRUE(session.status.running);
}

TEST_F(JoinWatchdog, NoWelcomeWithin18SecondsOfTheJoinEndsTheSession) {
    Session session(options);
    sendJoin(session);
    session.now = 2 + 17.99;
    session.watch();
    EXPECT_TRUE(session.status.running);
    session.now = 2 + 18;
    expectWatchEnds(session, joinError, "no welcome within 18 seconds of the join");
    EXPECT_FALSE(session.status.welcomed);
}

TEST_F(JoinWatchdog, OnceWelcomedTheServersSilenceIsNoFailure) {
    Session session(options);
    sendJoin(session);
    server.send(received[0].peer, Json::Object{{"t", "welcome"}, {"name", "Ann"}}, true);
    ASSERT_TRUE(eventually([&] {
        pump(session);
        return session.status.welcomed;
    }));
    session.now = 1000;
    session.watch();
    EXPECT_TRUE(session.status.running);
    EXPECT_EQ(session.status.text, "playing as Ann");
}

TEST_F(JoinWatchdog, LostConnectionEndsTheSessionWithTheMatchingText) {
    for (const bool welcome : {false, true}) {
        SCOPED_TRACE(welcome ? "after the welcome" : "before the welcome");
        received.clear();
        Session session(options);
        sendJoin(session);
        if (welcome) session.receive(Json::parse(R"({"t":"welcome"})"));
        server.kick(received[0].peer);
        ASSERT_TRUE(eventually([&] {
            pump(session);
            return !session.net.connected();
        }));
        session.now = 3;
        expectWatchEnds(session, welcome ? lostError : joinError,
                        welcome ? "connection lost" : "connection lost before the welcome");
        // The server forgets the peer before the next round.
        ASSERT_TRUE(eventually([&] {
            pump(session);
            return server.peerCount() == 0;
        }));
    }
}

TEST_F(JoinWatchdog, ConnectionThatDoesNotComeUpFailsAt18Seconds) {
    options.port = freeUdpPort();  // nothing listens there
    Session session(options);
    session.now = 17.99;
    session.watch();
    EXPECT_TRUE(session.status.running);
    session.now = 18;
    expectWatchEnds(session, joinError, "no connection within 18 seconds");
}

TEST_F(JoinWatchdog, FailedConnectionStartFailsInTheFirstFrame) {
    Session session(options);
    session.join.connectStarted = false;
    session.now = 0;
    expectWatchEnds(session, joinError, "could not start connecting");
}

}  // namespace

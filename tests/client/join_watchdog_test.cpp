// The join handshake against a real server in this process: the "join" once
// the connection is up, the two 18 s limits (driven through the session
// clock, not waited for), and the end of a session whose connection is lost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/dispatcher.h"
#include "client/join_watchdog.h"
#include "client/session.h"
#include "net/net.h"
#include "tests/support/child_process.h"
#include "tests/client/gl_window.h"

namespace {

using zan::Json;

constexpr const char* joinError = "Couldn't join the game server. Open the game page and press Play again.";
constexpr const char* lostError = "You lost the connection to the game server.";

struct Received {
    int peer;
    Json message;
    int channel;
};

class JoinWatchdog : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.ok()) << SDL_GetError();
        ASSERT_TRUE(server.listen(options.port, 4));
        options.ticket = "ticket-1";
        options.job = "job-1";
    }

    // Services both ends once; the client's messages go to the dispatcher.
    void pump(Session& session) {
        session.net.poll(0, [&](const Json& message) { dispatchMessage(session, message); });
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
        watchJoin(session);
        ASSERT_TRUE(eventually([&] {
            pump(session);
            return !received.empty();
        }));
    }
    static void expectEnded(const Session& session, const char* text) {
        EXPECT_EQ(session.status, text);
        EXPECT_EQ(session.error, text);
        EXPECT_FALSE(session.running);
    }

    GlWindow gl{64, 64};
    Options options = [] {
        Options o;
        o.port = freeUdpPort();
        return o;
    }();
    zan::NetServer server;
    std::vector<Received> received;
    std::vector<int> left;
    bool restart = false;
};

TEST_F(JoinWatchdog, SendsJoinWithTicketAndJobOnceConnected) {
    Session session(options, gl.window(), 0, restart);
    session.now = 0.5;
    watchJoin(session);  // not connected yet: nothing is sent, nothing fails
    EXPECT_FALSE(session.joinSent);
    EXPECT_TRUE(session.running);

    sendJoin(session);
    EXPECT_TRUE(session.joinSent);
    EXPECT_EQ(session.joinTime, 2);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].message.dump(), R"({"job":"job-1","t":"join","ticket":"ticket-1"})");
    EXPECT_EQ(received[0].channel, 0);  // reliable

    // Only once per session.
    session.now = 3;
    watchJoin(session);
    pump(session);
    EXPECT_EQ(received.size(), 1u);
    EXPECT_TRUE(session.running);
}

TEST_F(JoinWatchdog, NoWelcomeWithin18SecondsOfTheJoinEndsTheSession) {
    Session session(options, gl.window(), 0, restart);
    sendJoin(session);
    session.now = 2 + 17.99;
    watchJoin(session);
    EXPECT_TRUE(session.running);
    session.now = 2 + 18;
    watchJoin(session);
    expectEnded(session, joinError);
    EXPECT_FALSE(session.welcomed);
}

TEST_F(JoinWatchdog, OnceWelcomedTheServersSilenceIsNoFailure) {
    Session session(options, gl.window(), 0, restart);
    sendJoin(session);
    server.send(received[0].peer, Json::Object{{"t", "welcome"}, {"name", "Ann"}}, true);
    ASSERT_TRUE(eventually([&] {
        pump(session);
        return session.welcomed;
    }));
    session.now = 1000;
    watchJoin(session);
    EXPECT_TRUE(session.running);
    EXPECT_EQ(session.status, "playing as Ann");
}

TEST_F(JoinWatchdog, LostConnectionEndsTheSessionWithTheMatchingText) {
    for (const bool welcome : {false, true}) {
        SCOPED_TRACE(welcome ? "after the welcome" : "before the welcome");
        received.clear();
        Session session(options, gl.window(), 0, restart);
        sendJoin(session);
        if (welcome) dispatchMessage(session, Json::parse(R"({"t":"welcome"})"));
        server.kick(received[0].peer);
        ASSERT_TRUE(eventually([&] {
            pump(session);
            return !session.net.connected();
        }));
        session.now = 3;
        watchJoin(session);
        expectEnded(session, welcome ? lostError : joinError);
        // The server forgets the peer before the next round.
        ASSERT_TRUE(eventually([&] {
            pump(session);
            return server.peerCount() == 0;
        }));
    }
}

TEST_F(JoinWatchdog, ConnectionThatDoesNotComeUpFailsAt18Seconds) {
    options.port = freeUdpPort();  // nothing listens there
    Session session(options, gl.window(), 0, restart);
    session.now = 17.99;
    watchJoin(session);
    EXPECT_TRUE(session.running);
    session.now = 18;
    watchJoin(session);
    expectEnded(session, joinError);
}

TEST_F(JoinWatchdog, FailedConnectionStartFailsInTheFirstFrame) {
    Session session(options, gl.window(), 0, restart);
    session.connectStarted = false;
    session.now = 0;
    watchJoin(session);
    expectEnded(session, joinError);
}

TEST_F(JoinWatchdog, EndedSessionKeepsItsOwnText) {
    options.port = freeUdpPort();
    Session session(options, gl.window(), 0, restart);
    session.connectStarted = false;  // the watchdog would fail at once
    testing::internal::CaptureStderr();
    dispatchMessage(session, Json::parse(R"({"t":"kick","reason":"bye"})"));
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(updateFrame(session));
    EXPECT_EQ(session.status, "kicked: bye");
    EXPECT_EQ(session.error, "bye");
}

}  // namespace

// NetClient and NetServer talking to each other on the loopback interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "net/net.h"
#include "tests/net/transport_loopback.h"

namespace {

using nettest::ClientLog;
using nettest::message;
using nettest::pumpUntil;
using nettest::ServerLog;

// Takes its argument by value, so the caller's log keeps its arrival order while the copy is
// sorted. Needed wherever messages travelled on different channels, because no order holds between
// channels.
std::vector<std::string> sorted(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end());
    return texts;
}

// A listening server and the logs of what it and its clients received.
class NetLoopback : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so each test may rely on a
    // listening server and a nonzero port.
    void SetUp() override {
        port = nettest::listenOnFreePort(server);
        ASSERT_NE(port, 0);
    }

    // Connects client and pumps until both ends have seen the connection.
    void join(zan::NetClient& client, ClientLog& log) {
        // Counted before the connect starts, so that join also works when other peers are already
        // present: with two peers joined, it waits for exactly three.
        const std::size_t before = server.peerCount();
        ASSERT_TRUE(client.startConnect("127.0.0.1", port));
        // Both ends are pumped on every turn because the handshake needs replies from each side.
        // The client may see the connection before the server counts the peer, so both conditions
        // are awaited.
        ASSERT_TRUE(pumpUntil([&] { return client.connected() && server.peerCount() == before + 1; },
                              [&] {
                                  log.pump(client);
                                  serverLog.pump(server);
                              }));
    }

    // Pumps until the server has received count messages in all.
    void serverAwaits(std::size_t count, const std::function<void()>& alsoPump = [] {}) {
        // count is compared with the whole log, not with what came in since the last call. A test
        // that has already logged three messages must pass 4 to wait for one more. More than count
        // may be present on return, so tests that need an exact number check it themselves.
        ASSERT_TRUE(pumpUntil([&] { return serverLog.messages.size() >= count; }, [&] {
            alsoPump();
            serverLog.pump(server);
        }));
    }

    // As a fixture member the server outlives the clients that tests declare as locals, so those
    // are destroyed while it is still listening.
    zan::NetServer server;
    ServerLog serverLog;
    int port = 0;
};

TEST_F(NetLoopback, CarriesMessagesBothWaysOnBothChannels) {
    zan::NetClient client;
    ClientLog clientLog;
    join(client, clientLog);

    client.send(message("up-reliable"), true);
    client.send(message("up-unreliable"), false);
    // The client is pumped along with the server, so that its end of the link is serviced as well
    // while the messages are under way.
    serverAwaits(2, [&] { clientLog.pump(client); });
    EXPECT_EQ(serverLog.messages[0].first, 1);
    EXPECT_EQ(serverLog.messages[1].first, 1);
    // The reliable and the unreliable message may overtake each other, so their texts are compared
    // as a sorted pair and not by position.
    EXPECT_EQ(sorted({serverLog.messages[0].second, serverLog.messages[1].second}),
              sorted({R"({"t":"up-reliable"})", R"({"t":"up-unreliable"})"}));
    // channelOf is keyed by the message text, which is why every message in this test has a text
    // of its own. Reliable traffic uses channel 0 and unreliable traffic channel 1.
    EXPECT_EQ(serverLog.channelOf[R"({"t":"up-reliable"})"], 0);
    EXPECT_EQ(serverLog.channelOf[R"({"t":"up-unreliable"})"], 1);

    server.send(1, message("down-reliable"), true);
    server.send(1, message("down-unreliable"), false);
    // The broadcast reaches the same single peer, so the client ends up with three messages: two
    // addressed to id 1 and this one.
    server.broadcast(message("everyone"), true);
    ASSERT_TRUE(pumpUntil([&] { return clientLog.messages.size() >= 3; }, [&] {
        serverLog.pump(server);
        clientLog.pump(client);
    }));
    EXPECT_EQ(sorted(clientLog.messages),
              sorted({R"({"t":"down-reliable"})", R"({"t":"down-unreliable"})", R"({"t":"everyone"})"}));
}

TEST_F(NetLoopback, DeliversAnyJsonValueAndMessagesInArrivalOrder) {
    zan::NetClient client;
    ClientLog clientLog;
    join(client, clientLog);

    // The top level need not be an object: an array with mixed elements, a bare string and a
    // fraction must pass as well as the usual tagged object.
    const std::vector<zan::Json> sent = {
        zan::Json(zan::Json::Array{1, "two", nullptr}), zan::Json("text"), zan::Json(2.5),
        zan::Json(zan::Json::Object{{"t", "snapshot"}, {"parts", zan::Json::Array{}}, {"full", true}}),
    };
    for (const auto& m : sent) client.send(m, true);
    serverAwaits(sent.size(), [&] { clientLog.pump(client); });
    // All were sent reliably and so share channel 0, which keeps their order. That lets message i
    // be compared directly with sent value i, as dumped text.
    for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(serverLog.messages[i].second, sent[i].dump());
}

TEST_F(NetLoopback, SendBeforeTheConnectionIsSeenIsDroppedNotQueued) {
    zan::NetClient client;
    ClientLog clientLog;
    ASSERT_TRUE(client.startConnect("127.0.0.1", port));
    // Nothing has pumped the client since startConnect, so it has not yet seen the connection when
    // this send is made.
    client.send(message("early"), true);
    ASSERT_TRUE(pumpUntil([&] { return client.connected() && server.peerCount() == 1; }, [&] {
        clientLog.pump(client);
        serverLog.pump(server);
    }));

    // Reliable messages on one channel arrive in order, so the marker
    // arriving alone shows that the early message never went out.
    client.send(message("marker"), true);
    serverAwaits(1, [&] { clientLog.pump(client); });
    // serverAwaits accepts more than it asked for, so the exact count is what proves that the
    // early message is absent.
    ASSERT_EQ(serverLog.messages.size(), 1u);
    EXPECT_EQ(serverLog.messages[0].second, R"({"t":"marker"})");
}

TEST_F(NetLoopback, NumbersPeersFromOneAndNeverReusesAnId) {
    std::vector<std::unique_ptr<zan::NetClient>> clients;
    // Three slots for the first clients and a fourth, logs[3], for the one that joins after a peer
    // has left.
    std::vector<ClientLog> logs(4);
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<zan::NetClient>());
        // Each join finishes before the next client starts, so ids follow creation order:
        // clients[0] becomes peer 1, clients[1] peer 2 and clients[2] peer 3.
        join(*clients.back(), logs[i]);
    }
    for (int i = 0; i < 3; ++i) clients[i]->send(message("c" + std::to_string(i)), true);
    serverAwaits(3, [&] {
        for (int i = 0; i < 3; ++i) logs[i].pump(*clients[i]);
    });
    // Messages from separate peers can arrive in any order. Sorting the pairs orders them by peer
    // id first, which makes the comparison below independent of timing.
    std::sort(serverLog.messages.begin(), serverLog.messages.end());
    EXPECT_EQ(serverLog.messages,
              (std::vector<std::pair<int, std::string>>{
                  {1, R"({"t":"c0"})"}, {2, R"({"t":"c1"})"}, {3, R"({"t":"c2"})"}}));

    // Destroying a connected client tells the server at once.
    clients[1].reset();
    // Only the server is pumped, since the client object no longer exists. The disconnect has to
    // come from what its destructor sent.
    ASSERT_TRUE(pumpUntil([&] { return !serverLog.disconnects.empty(); }, [&] { serverLog.pump(server); }));
    EXPECT_EQ(serverLog.disconnects, std::vector<int>{2});
    EXPECT_EQ(server.peerCount(), 2u);

    clients.push_back(std::make_unique<zan::NetClient>());
    join(*clients.back(), logs[3]);
    EXPECT_EQ(server.peerCount(), 3u);
    clients.back()->send(message("late"), true);
    // The log still holds the three earlier messages, so the late one is the fourth and stands at
    // the back.
    serverAwaits(4, [&] { logs[3].pump(*clients.back()); });
    // The count is back to three, yet the newcomer is peer 4: id 2 became free when its client
    // went away and is not given out again.
    EXPECT_EQ(serverLog.messages.back(), (std::pair<int, std::string>{4, R"({"t":"late"})"}));
    EXPECT_EQ(serverLog.disconnects, std::vector<int>{2});
}

TEST_F(NetLoopback, KickDeliversQueuedMessagesThenDisconnects) {
    zan::NetClient client;
    ClientLog clientLog;
    join(client, clientLog);

    // Queued just before the kick and not yet pumped, so it arrives only if the kick lets outgoing
    // messages go first.
    server.send(1, message("goodbye"), true);
    server.kick(1);
    // A kick does not remove the peer on the spot. It stays counted until later polls have
    // completed the disconnect, which is when the server's callback reports it.
    EXPECT_EQ(server.peerCount(), 1u);
    ASSERT_TRUE(pumpUntil([&] { return !client.connected(); }, [&] {
        serverLog.pump(server);
        clientLog.pump(client);
    }));
    EXPECT_EQ(clientLog.messages, std::vector<std::string>{R"({"t":"goodbye"})"});
    // The client may see the disconnect before the server has finished its side, so the server is
    // pumped further until it reports the id.
    ASSERT_TRUE(pumpUntil([&] { return !serverLog.disconnects.empty(); }, [&] { serverLog.pump(server); }));
    EXPECT_EQ(serverLog.disconnects, std::vector<int>{1});
    EXPECT_EQ(server.peerCount(), 0u);

    // A disconnected client sends nothing; a kicked id is unknown from now on.
    client.send(message("after"), true);
    server.send(1, message("after"), true);
    server.kick(1);
    // The absence of a message cannot be waited for. A fixed number of pumps on both ends gives a
    // stray one the chance to show up before the logs are checked.
    for (int i = 0; i < 20; ++i) {
        clientLog.pump(client);
        serverLog.pump(server);
    }
    EXPECT_TRUE(serverLog.messages.empty());
    EXPECT_EQ(clientLog.messages.size(), 1u);
}

// The text of a message of exactly `bytes` bytes: a JSON string.
zan::Json messageOfSize(std::size_t bytes) { return zan::Json(std::string(bytes - 2, 'x')); }

TEST_F(NetLoopback, MessagesUpToTheLargestSizeGoAndLargerOnesDoNot) {
    zan::NetClient client;
    ClientLog clientLog;
    join(client, clientLog);
    // A string dumps with two quotes around it, so kMaxMessageBytes - 2 letters make a text of
    // exactly the limit.
    const zan::Json largest = messageOfSize(zan::kMaxMessageBytes);

    // Megabytes take a while through the sanitizers on a busy machine.
    const std::chrono::seconds limit(60);
    // One byte over the limit and sent first. If it went out, it would arrive ahead of the other
    // two on the same reliable channel and push them back in the log.
    client.send(messageOfSize(zan::kMaxMessageBytes + 1), true);
    client.send(largest, true);
    client.send(message("marker"), true);
    ASSERT_TRUE(pumpUntil([&] { return serverLog.messages.size() >= 2; }, [&] {
        clientLog.pump(client);
        serverLog.pump(server);
    }, limit));
    // Exactly two messages, the largest and then the marker, show that the oversized one was
    // dropped without blocking those queued behind it.
    ASSERT_EQ(serverLog.messages.size(), 2u);
    EXPECT_EQ(serverLog.messages[0].second.size(), zan::kMaxMessageBytes);
    EXPECT_EQ(serverLog.messages[1].second, R"({"t":"marker"})");

    // Both of the server's ways to send must refuse the oversized message, whether it is reliable
    // or not.
    server.send(1, messageOfSize(zan::kMaxMessageBytes + 1), true);
    server.broadcast(messageOfSize(zan::kMaxMessageBytes + 1), false);
    server.send(1, largest, true);
    server.send(1, message("marker"), true);
    ASSERT_TRUE(pumpUntil([&] { return clientLog.messages.size() >= 2; }, [&] {
        serverLog.pump(server);
        clientLog.pump(client);
    }, limit));
    ASSERT_EQ(clientLog.messages.size(), 2u);
    EXPECT_EQ(clientLog.messages[0].size(), zan::kMaxMessageBytes);
    EXPECT_EQ(clientLog.messages[1], R"({"t":"marker"})");
}

// What the client has sent counts as queued until the server has it (and
// has acknowledged it); a message too large to go never counts.
TEST_F(NetLoopback, SentMessagesCountAsQueuedUntilDelivered) {
    zan::NetClient client;
    ClientLog clientLog;
    join(client, clientLog);
    EXPECT_EQ(client.queuedBytes(), 0u);
    client.send(messageOfSize(zan::kMaxMessageBytes + 1), true);
    EXPECT_EQ(client.queuedBytes(), 0u);
    client.send(messageOfSize(1000), true);
    client.send(messageOfSize(500), false);
    // Reliable and unreliable messages both count, by the size of their text: 1000 + 500. Nothing
    // has been pumped since the sends, so the whole amount is still queued.
    EXPECT_EQ(client.queuedBytes(), 1500u);
    // Arrival at the server is not enough. The client must be pumped until it has taken in the
    // acknowledgements, and only then does its count fall to 0.
    ASSERT_TRUE(pumpUntil([&] { return serverLog.messages.size() >= 2 && client.queuedBytes() == 0; }, [&] {
        clientLog.pump(client);
        serverLog.pump(server);
    }));
}

TEST_F(NetLoopback, UnknownPeerIdsAndEmptyBroadcastDoNothing) {
    server.broadcast(message("nobody"), true);
    server.send(7, message("x"), true);
    server.kick(7);
    EXPECT_EQ(server.peerCount(), 0u);

    zan::NetClient client;
    ClientLog clientLog;
    join(client, clientLog);
    // Now one peer exists, but its id is 1. A message or kick for id 2 must not fall through to
    // it; the marker arriving alone, and the connection staying up, show that.
    server.send(2, message("x"), true);
    server.kick(2);
    server.send(1, message("marker"), true);
    ASSERT_TRUE(pumpUntil([&] { return !clientLog.messages.empty(); }, [&] {
        serverLog.pump(server);
        clientLog.pump(client);
    }));
    EXPECT_EQ(clientLog.messages, std::vector<std::string>{R"({"t":"marker"})"});
    EXPECT_TRUE(client.connected());
    EXPECT_EQ(server.peerCount(), 1u);
}

TEST_F(NetLoopback, CallbacksAreOptional) {
    zan::NetClient client;
    ClientLog clientLog;
    join(client, clientLog);
    client.send(message("unheard"), true);
    server.send(1, message("unheard"), true);
    // These polls bypass the logs and pass null callbacks. They take the two messages in and
    // discard them, so they do not turn up later.
    for (int i = 0; i < 20; ++i) {
        client.poll(1, nullptr);
        server.poll(1, nullptr, nullptr);
    }
    client.send(message("heard"), true);
    serverAwaits(1, [&] { clientLog.pump(client); });
    // Being the first entry in the log, this also shows that the unheard message was consumed and
    // not kept for the next poll with a callback.
    EXPECT_EQ(serverLog.messages[0].second, R"({"t":"heard"})");
}

TEST_F(NetLoopback, BlockingConnectSucceedsWhileTheServerIsServiced) {
    std::atomic<bool> stop = false;
    // connect blocks the test's own thread, so another one has to service the server or the
    // handshake would never be answered. The flag is atomic because both threads use it.
    std::thread serverThread([&] {
        while (!stop) server.poll(5, nullptr, nullptr);
    });
    zan::NetClient client;
    const bool ok = client.connect("127.0.0.1", port, 5000);
    // The thread is stopped and joined before any assertion. A failing ASSERT_TRUE returns from
    // the test, and destroying a thread that is still joinable ends the process. From here on the
    // server is used by one thread again.
    stop = true;
    serverThread.join();
    ASSERT_TRUE(ok);
    EXPECT_TRUE(client.connected());

    // The server counts the peer once the client's next service acknowledges.
    ClientLog clientLog;
    client.send(message("hello"), true);
    serverAwaits(1, [&] { clientLog.pump(client); });
    EXPECT_EQ(serverLog.messages[0], (std::pair<int, std::string>{1, R"({"t":"hello"})"}));
    EXPECT_EQ(server.peerCount(), 1u);
}

TEST_F(NetLoopback, StartConnectAgainReplacesTheConnection) {
    zan::NetClient client;
    ClientLog clientLog;
    join(client, clientLog);
    // join expects the peer count to rise by one, from 1 to 2, so it passes only because the
    // server still counts the abandoned first connection.
    join(client, clientLog);
    EXPECT_EQ(server.peerCount(), 2u);  // the first peer is left to time out
    client.send(message("second"), true);
    serverAwaits(1, [&] { clientLog.pump(client); });
    // The message comes from peer 2, which shows that the client now speaks through its new
    // connection.
    EXPECT_EQ(serverLog.messages[0], (std::pair<int, std::string>{2, R"({"t":"second"})"}));
}

// The callback replaces the host in the middle of poll; the rest of that
// poll must work on the new host, not the destroyed one.
TEST_F(NetLoopback, ACallbackMayRestartTheConnection) {
    zan::NetServer next;
    ServerLog nextLog;
    const int nextPort = nettest::listenOnFreePort(next);
    ASSERT_NE(nextPort, 0);
    zan::NetClient client;
    ClientLog clientLog;
    join(client, clientLog);

    // Both messages are queued before the client polls, so lost can already be waiting behind move
    // when the callback switches servers.
    server.send(1, message("move"), true);
    server.send(1, message("lost"), true);
    bool moved = false;
    ASSERT_TRUE(pumpUntil([&] { return moved; }, [&] {
        serverLog.pump(server);
        // Polled directly and not through clientLog, because the callback has to call startConnect
        // on the very client that is being polled.
        client.poll(1, [&](const zan::Json& m) {
            if (m.at("t").str() == "move") moved = client.startConnect("127.0.0.1", nextPort);
        });
    }));
    ASSERT_TRUE(pumpUntil([&] { return client.connected() && next.peerCount() == 1; }, [&] {
        clientLog.pump(client);
        nextLog.pump(next);
    }));
    client.send(message("arrived"), true);
    ASSERT_TRUE(pumpUntil([&] { return !nextLog.messages.empty(); }, [&] {
        clientLog.pump(client);
        nextLog.pump(next);
    }));
    EXPECT_EQ(nextLog.messages[0], (std::pair<int, std::string>{1, R"({"t":"arrived"})"}));
    // The loop that moved the client did not write to clientLog. Its being empty shows that later
    // polls did not bring up lost from the old connection.
    EXPECT_TRUE(clientLog.messages.empty());
}

TEST_F(NetLoopback, ListeningAgainDropsTheFirstHostAndItsPeers) {
    zan::NetClient client;
    ClientLog clientLog;
    join(client, clientLog);
    // Kept because port is about to be overwritten, and join reads port to find the server.
    const int firstPort = port;

    port = nettest::listenOnFreePort(server);
    ASSERT_NE(port, 0);
    // The old peers are gone as soon as listen returns, with no poll in between.
    EXPECT_EQ(server.peerCount(), 0u);
    server.broadcast(message("nobody"), true);

    zan::NetServer other;
    EXPECT_TRUE(other.listen(firstPort, 4));  // the first port was released

    zan::NetClient second;
    ClientLog secondLog;
    join(second, secondLog);
    second.send(message("hi"), true);
    serverAwaits(1, [&] { secondLog.pump(second); });
    // Ids go on counting across listens: the first peer on the new port gets 2, because 1 was used
    // before the restart.
    EXPECT_EQ(serverLog.messages[0], (std::pair<int, std::string>{2, R"({"t":"hi"})"}));
}

TEST_F(NetLoopback, ListenFailsOnATakenPort) {
    zan::NetServer other;
    // The fixture's server still holds this port, so a second bind to it fails.
    EXPECT_FALSE(other.listen(port, 4));
}

TEST(NetClient, ConnectToASilentPortFailsAfterTheTimeout) {
    zan::NetClient client;
    // No server listens on the port that freePort returns, so the handshake gets no answer and
    // connect gives up after its 100 ms.
    EXPECT_FALSE(client.connect("127.0.0.1", nettest::freePort(), 100));
    EXPECT_FALSE(client.connected());
    client.send(message("nowhere"), true);
    // After a failed connect the client can still be used: the send goes nowhere and the poll has
    // nothing to deliver.
    client.poll(0, [](const zan::Json&) { FAIL() << "no message expected"; });
}

// Without a host there is nothing to wait for: a long time-out is not waited.
TEST(NetTransport, PollWithoutAHostReturnsAtOnceAndCallsNothing) {
    zan::NetClient client;
    zan::NetServer server;
    const auto start = std::chrono::steady_clock::now();
    client.poll(5000, [](const zan::Json&) { FAIL(); });
    server.poll(5000, [](int, const zan::Json&, int) { FAIL(); }, [](int) { FAIL(); });
    // Had either poll waited out its 5000 ms, the elapsed time would be over the 4 seconds allowed
    // here. The margin leaves room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_FALSE(client.connected());
    EXPECT_EQ(server.peerCount(), 0u);
}

TEST(NetTransport, WorksAgainAfterTheLastObjectWasDestroyed) {
    // Server and client are destroyed at the end of each round, so the second round has to start
    // the transport up again from nothing.
    for (int round = 0; round < 2; ++round) {
        zan::NetServer server;
        const int port = nettest::listenOnFreePort(server);
        ASSERT_NE(port, 0);
        zan::NetClient client;
        ASSERT_TRUE(client.startConnect("127.0.0.1", port));
        ServerLog serverLog;
        ClientLog clientLog;
        ASSERT_TRUE(pumpUntil([&] { return client.connected(); }, [&] {
            clientLog.pump(client);
            serverLog.pump(server);
        }));
    }
}

}  // namespace

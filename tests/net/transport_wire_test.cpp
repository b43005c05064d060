// The transport as a bare ENet peer sees it: packet bytes, channels and
// flags, and packets that are not one JSON text.
#include <gtest/gtest.h>

#include "net/net.h"
#include "tests/net/transport_loopback.h"

namespace {

using nettest::ClientLog;
using nettest::message;
using nettest::pumpUntil;
using nettest::RawHost;
using nettest::ServerLog;

// A NetClient connected to a bare ENet server.
struct ClientToRaw {
    // The constructor uses EXPECT_TRUE because the fatal ASSERT macros return from the function,
    // which a constructor does not allow.
    ClientToRaw() : raw(RawHost::listening()) {
        EXPECT_TRUE(client.startConnect("127.0.0.1", raw.port()));
        EXPECT_TRUE(pumpUntil([&] { return client.connected() && raw.connected; }, [&] { pump(); }));
    }
    // Services both ends once, so one call moves traffic in either direction and serves as the
    // pump step of every wait in these tests.
    void pump() {
        log.pump(client);
        raw.pump();
    }

    zan::NetClient client;
    RawHost raw;
    ClientLog log;
};

TEST(NetWire, ReliableGoesOnChannelZeroAsTheBareText) {
    ClientToRaw link;
    // The inner quotes make the dumped text contain escapes, so the byte comparison below also
    // covers escaped characters.
    const zan::Json sent(zan::Json::Object{{"t", "chat"}, {"text", "hi \"there\""}});
    link.client.send(sent, true);
    ASSERT_TRUE(pumpUntil([&] { return !link.raw.received.empty(); }, [&] { link.pump(); }));
    const auto& packet = link.raw.received[0];
    EXPECT_EQ(packet.channel, 0);
    EXPECT_TRUE(packet.flags & ENET_PACKET_FLAG_RELIABLE);
    EXPECT_EQ(packet.bytes, sent.dump());  // no header, no length, no NUL
}

TEST(NetWire, UnreliableGoesOnChannelOneAndStaysUnreliableWhenFragmented) {
    ClientToRaw link;
    const zan::Json small = message("input");
    // Far too large for one datagram, so ENet has to split it into fragments.
    const zan::Json large(zan::Json::Object{{"t", "big"}, {"pad", std::string(20000, 'x')}});
    link.client.send(small, false);
    link.client.send(large, false);
    ASSERT_TRUE(pumpUntil([&] { return link.raw.received.size() >= 2; }, [&] { link.pump(); }));
    for (const auto& packet : link.raw.received) {
        EXPECT_EQ(packet.channel, 1);
        EXPECT_FALSE(packet.flags & ENET_PACKET_FLAG_RELIABLE);
    }
    EXPECT_EQ(link.raw.received[0].bytes, small.dump());
    EXPECT_EQ(link.raw.received[1].bytes, large.dump());
    // Without this flag ENet sends the fragments of an oversized unreliable packet reliably, which
    // would undo the caller's choice.
    EXPECT_TRUE(link.raw.received[1].flags & ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT);
}

TEST(NetWire, ServerDropsPacketsThatAreNotOneJsonText) {
    zan::NetServer server;
    const int port = nettest::listenOnFreePort(server);
    ASSERT_NE(port, 0);
    ServerLog log;
    RawHost raw = RawHost::connectingTo(port);
    ASSERT_TRUE(pumpUntil([&] { return raw.connected && server.peerCount() == 1; }, [&] {
        raw.pump();
        log.pump(server);
    }));

    for (const auto& [name, bytes] : nettest::malformedPackets()) {
        SCOPED_TRACE(name);
        raw.sendBytes(bytes);
        raw.sendBytes("[1,\"after\"]");  // ordered behind the bad packet on channel 0
        // The good packet is the signal to stop waiting. Since channel 0 keeps order, the bad one
        // has been handled by the time it arrives.
        ASSERT_TRUE(pumpUntil([&] { return !log.messages.empty(); }, [&] {
            raw.pump();
            log.pump(server);
        }));
        EXPECT_EQ(log.messages, (std::vector<std::pair<int, std::string>>{{1, R"([1,"after"])"}}));
        // Emptied for the next round, whose wait would otherwise end at once on this round's
        // message.
        log.messages.clear();
    }
    // Bad packets cost the sender nothing but the packet: after the whole list it is still
    // connected and no disconnect was reported.
    EXPECT_EQ(server.peerCount(), 1u);
    EXPECT_TRUE(log.disconnects.empty());
}

TEST(NetWire, ClientDropsPacketsThatAreNotOneJsonText) {
    ClientToRaw link;
    for (const auto& [name, bytes] : nettest::malformedPackets()) {
        SCOPED_TRACE(name);
        link.raw.sendBytes(bytes);
        link.raw.sendBytes("{\"t\":\"after\"}");
        ASSERT_TRUE(pumpUntil([&] { return !link.log.messages.empty(); }, [&] { link.pump(); }));
        EXPECT_EQ(link.log.messages, std::vector<std::string>{R"({"t":"after"})"});
        link.log.messages.clear();
    }
    // The client too drops only the packet and keeps its connection to a server that sent
    // malformed data.
    EXPECT_TRUE(link.client.connected());
}

// One poll delivers everything that has arrived, in order, and a disconnect
// behind the messages clears the flag in the same call.
TEST(NetWire, OnePollDeliversMessagesThenTheDisconnectBehindThem) {
    ClientToRaw link;
    for (const char* type : {"first", "second"}) {
        const std::string text = message(type).dump();
        // ENet copies the bytes, so text may go out of scope after each turn. Channel 1 with no
        // flags makes these unreliable but sequenced, and size() leaves out the terminating NUL.
        enet_peer_send(link.raw.peer, 1, enet_packet_create(text.data(), text.size(), 0));
    }
    // The flush puts both packets on the wire now, so they can be waiting at the client when its
    // single poll begins.
    enet_host_flush(link.raw.host);

    // Each entry pairs a message's type with what connected() returned inside its callback.
    std::vector<std::pair<std::string, bool>> seen;
    link.client.poll(100, [&](const zan::Json& m) {
        seen.emplace_back(m.at("t").str(), link.client.connected());
        // The server hangs up while the client is still inside the poll.
        if (seen.size() == 1) {
            // Sent from inside the first callback, the disconnect lands behind the second message,
            // and the poll still running has to pick it up.
            enet_peer_disconnect(link.raw.peer, 0);
            enet_host_flush(link.raw.host);
        }
    });
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{{"first", true}, {"second", true}}));
    EXPECT_FALSE(link.client.connected());
}

}  // namespace

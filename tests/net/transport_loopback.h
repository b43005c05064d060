// Helpers for transport tests on the loopback interface: bounded pumping,
// free ports, and a bare ENet host that speaks to the transport byte for byte.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <enet/enet.h>

#include "core/json.h"
#include "net/net.h"

namespace nettest {

// Runs step until done holds. Gives up after `limit` so that a broken
// transport fails the test instead of hanging it.
inline bool pumpUntil(const std::function<bool()>& done, const std::function<void()>& step,
                      std::chrono::seconds limit = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        step();
    }
    return true;
}

// A UDP port that nothing listens on right now, picked by the system.
inline int freePort() {
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = 0;
    ENetHost* probe = enet_host_create(&address, 1, 1, 0, 0);
    if (probe == nullptr) return 0;
    const int port = probe->address.port;
    enet_host_destroy(probe);
    return port;
}

// Makes server listen on a free port and returns that port (0 on failure).
inline int listenOnFreePort(zan::NetServer& server, int maxPeers = 8) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int port = freePort();
        if (port != 0 && server.listen(port, maxPeers)) return port;
    }
    return 0;
}

// What a NetServer's callbacks saw: messages as (peer id, compact text), the
// channel of each message as its compact text's channel.
struct ServerLog {
    std::vector<std::pair<int, std::string>> messages;
    std::map<std::string, int> channelOf;
    std::vector<int> disconnects;

    void pump(zan::NetServer& server, int timeoutMs = 1) {
        server.poll(
            timeoutMs,
            [this](int id, const zan::Json& m, int channel) {
                messages.emplace_back(id, m.dump());
                channelOf[m.dump()] = channel;
            },
            [this](int id) { disconnects.push_back(id); });
    }
};

// What a NetClient's callback saw, as compact texts.
struct ClientLog {
    std::vector<std::string> messages;

    void pump(zan::NetClient& client, int timeoutMs = 1) {
        client.poll(timeoutMs, [this](const zan::Json& m) { messages.push_back(m.dump()); });
    }
};

inline zan::Json message(const std::string& type) {
    return zan::Json(zan::Json::Object{{"t", type}});
}

// One packet as a bare ENet host received it.
struct RawPacket {
    enet_uint8 channel = 0;
    enet_uint32 flags = 0;
    std::string bytes;
};

// A bare ENet host with one peer of interest: either the server it connected
// to, or the first client that connected to it.
class RawHost {
public:
    // A listening host on a port the system picks (see port()).
    static RawHost listening() {
        ENetAddress address{};
        address.host = ENET_HOST_ANY;
        address.port = 0;
        return RawHost(enet_host_create(&address, 4, 2, 0, 0));
    }
    // A host connecting to 127.0.0.1 on the given port.
    static RawHost connectingTo(int port) {
        RawHost raw(enet_host_create(nullptr, 1, 2, 0, 0));
        ENetAddress address{};
        enet_address_set_host(&address, "127.0.0.1");
        address.port = static_cast<enet_uint16>(port);
        raw.peer = enet_host_connect(raw.host, &address, 2, 0);
        return raw;
    }

    RawHost(RawHost&& other) noexcept
        : host(other.host), peer(other.peer), connected(other.connected),
          received(std::move(other.received)) {
        other.host = nullptr;
    }
    RawHost(const RawHost&) = delete;
    RawHost& operator=(const RawHost&) = delete;
    ~RawHost() {
        if (host != nullptr) enet_host_destroy(host);
    }

    int port() const { return host->address.port; }

    void pump(int timeoutMs = 1) {
        ENetEvent event;
        enet_uint32 wait = static_cast<enet_uint32>(timeoutMs);
        while (enet_host_service(host, &event, wait) > 0) {
            wait = 0;
            if (event.type == ENET_EVENT_TYPE_CONNECT) {
                peer = event.peer;
                connected = true;
            } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                connected = false;
            } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                const auto* data = reinterpret_cast<const char*>(event.packet->data);
                received.push_back(
                    {event.channelID, event.packet->flags,
                     event.packet->dataLength > 0 ? std::string(data, event.packet->dataLength)
                                                  : std::string()});
                enet_packet_destroy(event.packet);
            }
        }
    }

    // Sends bytes as they are, reliably on channel 0.
    void sendBytes(const std::string& bytes) {
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
        enet_peer_send(peer, 0, packet);
        enet_host_flush(host);
    }

    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    bool connected = false;
    std::vector<RawPacket> received;

private:
    explicit RawHost(ENetHost* created) : host(created) {}
};

// Texts that are not exactly one JSON value, each of which the transport must
// drop. Nesting far beyond any sane depth must not exhaust the stack.
inline std::vector<std::pair<std::string, std::string>> malformedPackets() {
    return {
        {"empty", ""},
        {"not JSON", "hello"},
        {"trailing NUL", std::string("{\"t\":\"x\"}\0", 10)},
        {"trailing text", "{\"t\":\"x\"} {}"},
        {"cut short", "{\"t\":"},
        {"deep but closed", std::string(600, '[') + std::string(600, ']')},
        {"deep and open", std::string(200000, '[')},
    };
}

}  // namespace nettest

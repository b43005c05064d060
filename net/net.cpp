#include "net/net.h"

#include <cstdint>
#include <map>

#include <enet/enet.h>

namespace zan {

// Messages sent that ENet still holds, and their bytes.
struct QueuedMessages {
    std::size_t bytes = 0;
    std::size_t messages = 0;
};

namespace {

constexpr std::size_t kChannels = 2;
constexpr enet_uint8 kReliableChannel = 0;
constexpr enet_uint8 kUnreliableChannel = 1;

// Live NetClient and NetServer objects; ENet is initialised while any exists.
int g_init = 0;

void acquireEnet() {
    if (g_init++ == 0) enet_initialize();
}

void releaseEnet() {
    if (--g_init == 0) enet_deinitialize();
}

enet_uint16 portBits(int port) {
    return static_cast<enet_uint16>(static_cast<unsigned>(port) & 0xFFFFu);
}

// The client's socket receive buffer: room for several full snapshots, whose
// unreliable fragments all arrive between two frames' reads of the socket.
// (ENet's own 256 KiB holds less than half of one, and the datagrams that
// overflow it are lost with the whole message.) The system may grant less.
constexpr int kClientReceiveBuffer = 8 << 20;

// A new host with the given address (null for none) and peer limit, taking
// packets up to kMaxMessageBytes; null when ENet cannot make it.
ENetHost* createHost(const ENetAddress* address, std::size_t peers) {
    ENetHost* host = enet_host_create(address, peers, kChannels, 0, 0);
    if (host != nullptr) host->maximumPacketSize = kMaxMessageBytes;
    return host;
}

// The one packet builder: the text goes out as it is, with no header and no
// terminator. Unreliable packets fragment unreliably when they exceed one
// datagram.
// ENet frees a packet once it is sent (unreliable) or acknowledged
// (reliable), or when its peer or host goes: then its bytes leave the count.
void releaseQueued(ENetPacket* packet) {
    auto& queued = *static_cast<QueuedMessages*>(packet->userData);
    queued.bytes -= packet->dataLength;
    --queued.messages;
}

// With `queued`, the packet counts there until ENet frees it; the count must
// outlive the host.
void sendTo(ENetPeer* peer, const std::string& text, bool reliable, QueuedMessages* queued = nullptr) {
    ENetPacket* packet =
        enet_packet_create(text.data(), text.size(),
                           reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT);
    if (packet == nullptr) return;
    if (queued != nullptr) {
        queued->bytes += packet->dataLength;
        ++queued->messages;
        packet->userData = queued;
        packet->freeCallback = releaseQueued;
    }
    if (enet_peer_send(peer, reliable ? kReliableChannel : kUnreliableChannel, packet) < 0)
        enet_packet_destroy(packet);
}

// A received packet's bytes as text; the packet is freed.
std::string takeText(ENetPacket* packet) {
    std::string text;
    if (packet->dataLength > 0) text.assign(reinterpret_cast<const char*>(packet->data), packet->dataLength);
    enet_packet_destroy(packet);
    return text;
}

// The one packet reader: the packet must be exactly one JSON text. On
// failure *out is left as it was.
bool readText(const std::string& text, Json* out) {
    try {
        *out = Json::parse(text);
        return true;
    } catch (...) {
        return false;
    }
}

// Services the host until no event is left, waiting up to timeoutMs on the
// first call only. The host is read anew before every call because a
// callback run from handle may replace it.
template <typename Handle>
void drainEvents(ENetHost* const& host, int timeoutMs, Handle&& handle) {
    enet_uint32 wait = static_cast<enet_uint32>(timeoutMs);
    while (host != nullptr) {
        ENetEvent event;
        if (enet_host_service(host, &event, wait) <= 0) return;
        wait = 0;
        handle(event);
    }
}

void storeId(ENetPeer* peer, int id) {
    peer->data = reinterpret_cast<void*>(static_cast<std::intptr_t>(id));
}

int storedId(const ENetPeer* peer) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(peer->data));
}

}  // namespace

// ---------------------------------------------------------------- NetClient

struct NetClient::Impl {
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    bool connected = false;
    // Sent messages that ENet still holds.
    QueuedMessages queued;

    // Drops any earlier host and starts an attempt; false when no peer could
    // be made.
    bool begin(const std::string& hostName, int port) {
        if (host != nullptr) enet_host_destroy(host);
        connected = false;
        peer = nullptr;
        host = createHost(nullptr, 1);
        if (host == nullptr) return false;
        enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, kClientReceiveBuffer);
        ENetAddress address{};
        if (enet_address_set_host(&address, hostName.c_str()) != 0) return false;
        address.port = portBits(port);
        peer = enet_host_connect(host, &address, kChannels, 0);
        return peer != nullptr;
    }
};

NetClient::NetClient() : impl(std::make_unique<Impl>()) {
    acquireEnet();
}

NetClient::~NetClient() {
    if (impl->connected) enet_peer_disconnect_now(impl->peer, 0);
    if (impl->host != nullptr) enet_host_destroy(impl->host);
    releaseEnet();
}

bool NetClient::startConnect(const std::string& host, int port) {
    return impl->begin(host, port);
}

bool NetClient::connect(const std::string& host, int port, int timeoutMs) {
    if (!impl->begin(host, port)) return false;
    ENetEvent event;
    if (enet_host_service(impl->host, &event, static_cast<enet_uint32>(timeoutMs)) > 0 &&
        event.type == ENET_EVENT_TYPE_CONNECT) {
        impl->connected = true;
        return true;
    }
    enet_peer_reset(impl->peer);
    impl->peer = nullptr;
    return false;
}

bool NetClient::connected() const {
    return impl->connected;
}

void NetClient::send(const Json& message, bool reliable) {
    sendText(message.dump(), reliable);
}

void NetClient::sendText(const std::string& text, bool reliable) {
    if (impl->peer == nullptr || !impl->connected) return;
    sendTo(impl->peer, text, reliable, &impl->queued);
}

std::size_t NetClient::queuedBytes() const {
    return impl->queued.bytes;
}

std::size_t NetClient::queuedMessages() const {
    return impl->queued.messages;
}

void NetClient::poll(int timeoutMs, const std::function<void(const Json&)>& onMessage) {
    pollTexts(timeoutMs, [&onMessage](const std::string& text) {
        Json message;
        if (readText(text, &message) && onMessage) onMessage(message);
    });
}

void NetClient::pollTexts(int timeoutMs, const std::function<void(const std::string&)>& onText) {
    drainEvents(impl->host, timeoutMs, [&](ENetEvent& event) {
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                impl->connected = true;
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                impl->connected = false;
                break;
            case ENET_EVENT_TYPE_RECEIVE: {
                const std::string text = takeText(event.packet);
                if (onText) onText(text);
                break;
            }
            case ENET_EVENT_TYPE_NONE:
                break;
        }
    });
}

// ---------------------------------------------------------------- NetServer

struct NetServer::Impl {
    ENetHost* host = nullptr;
    std::map<int, ENetPeer*> peers;
    int nextId = 1;
};

NetServer::NetServer() : impl(std::make_unique<Impl>()) {
    acquireEnet();
}

NetServer::~NetServer() {
    if (impl->host != nullptr) enet_host_destroy(impl->host);
    releaseEnet();
}

bool NetServer::listen(int port, int maxPeers) {
    // A second listen replaces the first host; the old peers went with it.
    if (impl->host != nullptr) {
        enet_host_destroy(impl->host);
        impl->host = nullptr;
        impl->peers.clear();
    }
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = portBits(port);
    impl->host = createHost(&address, static_cast<std::size_t>(maxPeers));
    return impl->host != nullptr;
}

void NetServer::poll(int timeoutMs, const std::function<void(int, const Json&, int)>& onMessage,
                     const std::function<void(int)>& onDisconnect) {
    drainEvents(impl->host, timeoutMs, [&](ENetEvent& event) {
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT: {
                const int id = impl->nextId++;
                impl->peers[id] = event.peer;
                storeId(event.peer, id);
                break;
            }
            case ENET_EVENT_TYPE_RECEIVE: {
                const int id = storedId(event.peer);
                Json message;
                if (readText(takeText(event.packet), &message) && onMessage) onMessage(id, message, event.channelID);
                break;
            }
            case ENET_EVENT_TYPE_DISCONNECT: {
                const int id = storedId(event.peer);
                impl->peers.erase(id);
                if (onDisconnect) onDisconnect(id);
                break;
            }
            case ENET_EVENT_TYPE_NONE:
                break;
        }
    });
}

void NetServer::send(int peerId, const Json& message, bool reliable) {
    const auto found = impl->peers.find(peerId);
    if (found == impl->peers.end()) return;
    sendTo(found->second, message.dump(), reliable);
}

void NetServer::broadcast(const Json& message, bool reliable) {
    if (impl->peers.empty()) return;
    const std::string text = message.dump();
    for (const auto& [id, peer] : impl->peers) sendTo(peer, text, reliable);
}

void NetServer::kick(int peerId) {
    const auto found = impl->peers.find(peerId);
    if (found == impl->peers.end()) return;
    enet_peer_disconnect_later(found->second, 0);
}

std::size_t NetServer::peerCount() const {
    return impl->peers.size();
}

}  // namespace zan

// The game's message transport over ENet: one JSON text per packet, reliable
// messages on channel 0 and unreliable ones on channel 1.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "core/json.h"

namespace zan {

// The largest message, in bytes of its text, that either side sends or takes
// in. ENet's own bound (32 MiB) would let one packet make the JSON and tree
// readers build gigabytes; a full snapshot of 5,000 parts is under 1 MiB.
// Larger messages are not sent, and larger packets are dropped on arrival.
constexpr std::size_t kMaxMessageBytes = std::size_t{8} << 20;

// Client side: one connection out to a game server. Used from one thread only.
class NetClient {
public:
    NetClient();
    ~NetClient();
    NetClient(const NetClient&) = delete;
    NetClient& operator=(const NetClient&) = delete;

    // Starts a connection without waiting; it completes later inside poll.
    // Any earlier host is dropped without telling its server. True when ENet
    // created a peer for the attempt.
    bool startConnect(const std::string& host, int port);
    // Blocking variant: true when the connection was established within
    // timeoutMs.
    bool connect(const std::string& host, int port, int timeoutMs);
    bool connected() const;
    // Sends only while connected; otherwise the message is dropped, not queued.
    void send(const Json& message, bool reliable);
    // The same for a message's text, for a caller that has built it already.
    void sendText(const std::string& text, bool reliable);
    // Bytes of sent messages not yet delivered: unreliable ones not yet put
    // on the wire, reliable ones not yet acknowledged.
    std::size_t queuedBytes() const;
    // How many of them there are.
    std::size_t queuedMessages() const;
    // Services the host: waits up to timeoutMs for the first event, then
    // handles every event already there, handing each received message to
    // onMessage in arrival order.
    void poll(int timeoutMs, const std::function<void(const Json&)>& onMessage);
    // The same, handing each received packet's text to onText unread: for a
    // caller with a reader of its own, which drops what it cannot read.
    void pollTexts(int timeoutMs, const std::function<void(const std::string&)>& onText);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// Server side: listens on a port and numbers every connecting peer with an
// id that is never reused. Used from one thread only.
class NetServer {
public:
    NetServer();
    ~NetServer();
    NetServer(const NetServer&) = delete;
    NetServer& operator=(const NetServer&) = delete;

    // True when the listening host was created (false when the port is taken).
    bool listen(int port, int maxPeers);
    // Services the host like NetClient::poll; connecting peers are numbered
    // silently, onMessage gets the sender's id, the message and the channel it
    // came on (0 reliable, 1 unreliable), onDisconnect reports the id of every
    // peer that left.
    void poll(int timeoutMs, const std::function<void(int, const Json&, int)>& onMessage,
              const std::function<void(int)>& onDisconnect);
    // An unknown id does nothing.
    void send(int peerId, const Json& message, bool reliable);
    // Sends to every peer in ascending id order.
    void broadcast(const Json& message, bool reliable);
    // Asks the peer to disconnect once its queued packets are delivered; the
    // peer counts until its disconnect has been polled.
    void kick(int peerId);
    std::size_t peerCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace zan

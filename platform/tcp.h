#pragma once
// A plain TCP connection to a named host, for the hand-written HTTP/1.1
// transport. Sends never raise SIGPIPE. Every wait for the network (the
// connect, each send and each receive) ends after the wait limit, at the
// deadline of the whole exchange, or within about 50 ms of a stop request,
// whichever comes first.
#include <chrono>
#include <cstddef>
#include <stop_token>
#include <string>
#include <string_view>

namespace platform {

// How long the steps of one connection may wait.
struct WaitLimits {
    int waitMs = 0;  // longest wait for one step; 0 or less: no limit of its own
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    std::stop_token stop;  // once requested, every wait ends
};

class TcpStream {
public:
    enum class Failure { none, resolve, connect };

    // Resolves host and port (stream sockets, any address family) and
    // connects to the first address that accepts within the limits, which the
    // stream keeps for its sends and receives. Name resolution waits within
    // the same limits, a stop included, and a lookup given up on is never
    // waited for. On failure the stream is not open and `failure` says which
    // step failed.
    static TcpStream connect(const std::string& host, int port, const WaitLimits& limits, Failure& failure);

    TcpStream() = default;
    TcpStream(TcpStream&& other) noexcept;
    TcpStream& operator=(TcpStream&& other) noexcept;
    TcpStream(const TcpStream&) = delete;
    TcpStream& operator=(const TcpStream&) = delete;
    ~TcpStream();

    bool isOpen() const { return fd_ >= 0; }
    // Sends all of data; false when the peer is gone, an error occurs or a
    // limit ends the wait.
    bool sendAll(std::string_view data);
    // Receives up to size bytes: the count received, 0 when the peer closed
    // the connection, less than 0 on an error or when a limit ended the wait.
    long receive(char* buffer, std::size_t size);

private:
    TcpStream(int fd, const WaitLimits& limits) : fd_(fd), limits_(limits) {}
    int fd_ = -1;
    WaitLimits limits_;
};

}  // namespace platform

#pragma once
// A plain TCP connection to a named host, for the hand-written HTTP/1.1
// transport. Sends never raise SIGPIPE; receives and sends wait at most the
// time-out given at connect time.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

class TcpStream {
public:
    enum class Failure { none, resolve, connect };

    // Resolves host and port (stream sockets, any address family) and connects
    // to the first address that accepts, with the receive and send time-outs
    // set to timeoutMs (0 or less: none). Name resolution and the connect
    // itself use the system's time-outs. On failure the stream is not open and
    // `failure` says which step failed.
    static TcpStream connect(const std::string& host, int port, int timeoutMs, Failure& failure);

    TcpStream() = default;
    TcpStream(TcpStream&& other) noexcept;
    TcpStream& operator=(TcpStream&& other) noexcept;
    TcpStream(const TcpStream&) = delete;
    TcpStream& operator=(const TcpStream&) = delete;
    ~TcpStream();

    bool isOpen() const { return fd_ >= 0; }
    // Sends all of data; false when the peer is gone, an error occurs or the
    // send time-out passes.
    bool sendAll(std::string_view data);
    // Receives up to size bytes: the count received, 0 when the peer closed
    // the connection, less than 0 on an error or the receive time-out.
    long receive(char* buffer, std::size_t size);

private:
    explicit TcpStream(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace platform

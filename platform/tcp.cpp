#include "platform/tcp.h"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {
namespace {

void setTimeouts(int fd, int timeoutMs) {
    if (timeoutMs <= 0) return;
    timeval limit{};
    limit.tv_sec = timeoutMs / 1000;
    limit.tv_usec = (timeoutMs % 1000) * 1000;
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

}  // namespace

TcpStream TcpStream::connect(const std::string& host, int port, int timeoutMs, Failure& failure) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &addresses) != 0 || !addresses) {
        if (addresses) freeaddrinfo(addresses);
        failure = Failure::resolve;
        return {};
    }
    int connected = -1;
    for (const addrinfo* a = addresses; a && connected < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        setTimeouts(fd, timeoutMs);
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0)
            connected = fd;
        else
            ::close(fd);
    }
    freeaddrinfo(addresses);
    failure = connected < 0 ? Failure::connect : Failure::none;
    return TcpStream(connected);
}

TcpStream::TcpStream(TcpStream&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

TcpStream& TcpStream::operator=(TcpStream&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

TcpStream::~TcpStream() {
    if (fd_ >= 0) ::close(fd_);
}

bool TcpStream::sendAll(std::string_view data) {
    while (!data.empty()) {
        const ssize_t sent = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

long TcpStream::receive(char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::recv(fd_, buffer, size, 0);
        if (got < 0 && errno == EINTR) continue;
        return static_cast<long>(got);
    }
}

}  // namespace platform

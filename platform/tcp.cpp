/*
 * Opens, uses and closes one non-blocking TCP socket under a set of wait limits. Connecting first
 * looks the host up, then tries its addresses in turn, and the resulting stream keeps the limits.
 * Sending and receiving both wait for readiness in the same polling helper before each system
 * call, so the deadline and the stop request work alike everywhere. The stream alone owns its
 * descriptor, and -1 marks one that holds none.
 */
#include "platform/tcp.h"

#include "platform/name_lookup.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks at the stop request.
constexpr std::chrono::milliseconds kStopCheck{50};

// Waits until fd is ready for events; false when a limit ended the wait
// first or the socket failed.
bool waitUntilReady(int fd, short events, const WaitLimits& limits) {
    Clock::time_point end = limits.deadline;
    // The earlier limit wins: with waitMs 5000 and a deadline 2 s away, the wait ends after 2 s.
    if (limits.waitMs > 0) end = std::min(end, Clock::now() + std::chrono::milliseconds(limits.waitMs));
    for (;;) {
        if (limits.stop.stop_requested()) return false;
        const Clock::time_point now = Clock::now();
        if (now >= end) return false;
        // Polling in slices of at most 50 ms lets the loop see a stop request; with 120 ms left,
        // the slices are about 50, 50 and 20 ms.
        const auto slice = std::min<Clock::duration>(end - now, kStopCheck);
        // Rounded up, so that a wait never spins on a slice of 0 ms.
        const int sliceMs = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(slice).count());
        pollfd watched{fd, events, 0};
        const int ready = ::poll(&watched, 1, sliceMs);
        if (ready > 0) return true;  // readiness, or an error the next call reports
        // An interrupted poll goes round again; since end is a fixed point in time, interruptions
        // do not lengthen the wait.
        if (ready < 0 && errno != EINTR) return false;
    }
}

// Connects the non-blocking socket to the address within the limits.
bool connectWithin(int fd, const addrinfo& address, const WaitLimits& limits) {
    if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0) return true;
    // After either error the connection attempt goes on in the background, so it is waited for,
    // not started again.
    if (errno != EINPROGRESS && errno != EINTR) return false;
    if (!waitUntilReady(fd, POLLOUT, limits)) return false;
    int error = 0;
    socklen_t size = sizeof error;
    // A socket also becomes ready when its connect failed; SO_ERROR tells the two outcomes apart.
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

}  // namespace

TcpStream TcpStream::connect(const std::string& host, int port, const WaitLimits& limits, Failure& failure) {
    Clock::time_point resolveBy = limits.deadline;
    if (limits.waitMs > 0) resolveBy = std::min(resolveBy, Clock::now() + std::chrono::milliseconds(limits.waitMs));
    const AddressList addresses = lookUpStreamAddresses(host, port, resolveBy, limits.stop);
    if (!addresses) {
        failure = Failure::resolve;
        return {};
    }
    int connected = -1;
    // waitMs starts anew for each address while the deadline covers them all: with waitMs 3000 and
    // two silent addresses, this loop can take about 6 s.
    for (const addrinfo* a = addresses.get(); a && connected < 0 && !limits.stop.stop_requested(); a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        if (connectWithin(fd, *a, limits))
            connected = fd;
        else
            ::close(fd);
    }
    // A stop request during the loop is reported as a connect failure too.
    failure = connected < 0 ? Failure::connect : Failure::none;
    return connected < 0 ? TcpStream() : TcpStream(connected, limits);
}

TcpStream::TcpStream(TcpStream&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), limits_(std::move(other.limits_)) {}

TcpStream& TcpStream::operator=(TcpStream&& other) noexcept {
    // Without this check, a self-assignment would close the stream's own descriptor.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        limits_ = std::move(other.limits_);
    }
    return *this;
}

TcpStream::~TcpStream() {
    if (fd_ >= 0) ::close(fd_);
}

bool TcpStream::sendAll(std::string_view data) {
    while (!data.empty()) {
        // Each partial send gets a fresh waitMs, so false can come after part of the data has gone
        // out.
        if (!waitUntilReady(fd_, POLLOUT, limits_)) return false;
        const ssize_t sent = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (sent <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

long TcpStream::receive(char* buffer, std::size_t size) {
    for (;;) {
        if (!waitUntilReady(fd_, POLLIN, limits_)) return -1;
        const ssize_t got = ::recv(fd_, buffer, size, 0);
        // Readiness can be gone by the time of the call, so these errors lead back to waiting.
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        return static_cast<long>(got);
    }
}

}  // namespace platform

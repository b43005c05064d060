/*
 * One thread serves all clients with non-blocking sockets: each pass accepts what is waiting,
 * reads from every connection, and starts or continues its answer. A connection moves from
 * collecting its head to answering, and leaves the list when the client closes it or it fails. The
 * list belongs to run() alone; the test sees the atomic counters and, under mutex_, the targets.
 */
#include "tests/support/slow_web_api.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>

#include "tests/support/loopback_server.h"

namespace zantest {
namespace {

using Clock = std::chrono::steady_clock;

// One client connection: what it sent so far, and where its answer stands.
struct Connection {
    int fd = -1;
    std::string request;
    bool answering = false;          // the whole request head has come
    // Remembers that this connection raised open_, so that only such a connection lowers it again.
    bool counted = false;
    Clock::time_point nextByte{};    // trickle: when the next byte goes out
};

// At one byte a second the announced million would take over eleven days.
constexpr const char* kTrickledHead = "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n";

}  // namespace

SlowWebApi::SlowWebApi(Pace pace, std::string counted) : pace_(pace), counted_(std::move(counted)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listener_, 512) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("slow web API: cannot listen");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
}

SlowWebApi::~SlowWebApi() {
    stop_ = true;
    thread_.join();
    close(listener_);
}

std::string SlowWebApi::base() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> SlowWebApi::targets() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return targets_;
}

void SlowWebApi::run() {
    std::vector<Connection> connections;
    while (!stop_) {
        std::vector<pollfd> watched{{listener_, POLLIN, 0}};
        for (const Connection& c : connections) watched.push_back({c.fd, POLLIN, 0});
        // The timeout also paces the trickle and the check of stop_. The result is not needed,
        // since the sockets are tried anyway and do not block.
        poll(watched.data(), watched.size(), 20);

        for (int fd; (fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;) {
            Connection accepted;
            accepted.fd = fd;
            connections.push_back(std::move(accepted));
        }
        const Clock::time_point now = Clock::now();
        for (Connection& c : connections) {
            char buffer[4096];
            long got;
            while ((got = recv(c.fd, buffer, sizeof buffer, 0)) > 0) c.request.append(buffer, std::size_t(got));
            // Zero is an orderly close; EAGAIN only means that nothing more has come yet.
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {  // the client has gone
                close(c.fd);
                c.fd = -1;
                if (c.counted) --open_;
                continue;
            }
            if (!c.answering && c.request.find("\r\n\r\n") != std::string::npos) {
                c.answering = true;
                // Makes the first body byte due in this same pass.
                c.nextByte = now;
                const std::string target = requestTarget(c.request);
                c.counted = target.ends_with(counted_);
                // Only this thread changes the two counters, so the separate read and store of
                // mostOpen_ cannot lose a maximum.
                if (c.counted) mostOpen_ = std::max<std::size_t>(mostOpen_, ++open_);
                std::lock_guard<std::mutex> lock(mutex_);
                targets_.push_back(target);
                if (pace_ == Pace::trickle)
                    send(c.fd, kTrickledHead, std::char_traits<char>::length(kTrickledHead), MSG_NOSIGNAL);
            }
            if (c.answering && pace_ == Pace::trickle && now >= c.nextByte) {
                send(c.fd, "x", 1, MSG_NOSIGNAL);
                c.nextByte = now + std::chrono::seconds(1);
            }
        }
        // Closed entries are only marked in the loop above, because erasing there would upset the
        // iteration.
        std::erase_if(connections, [](const Connection& c) { return c.fd < 0; });
    }
    for (const Connection& c : connections) close(c.fd);
}

}  // namespace zantest

#pragma once
// A scripted HTTP or HTTPS server on 127.0.0.1 for tests. It serves one
// connection at a time on its own thread: it reads the request (head and
// Content-Length body), keeps it, and plays the next scripted reply byte for
// byte. Replies are used in order, the last one again for later connections;
// or a router picks each reply from the request.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_ca.h"

namespace zantest {

// One step of a reply: wait pauseMs, then send bytes, then fillerBytes bytes
// of 'x' made on the fly (large bodies without holding them in memory).
struct Step {
    int pauseMs = 0;
    std::string bytes;
    std::size_t fillerBytes = 0;
};

struct Reply {
    std::vector<Step> steps;
    bool readRequest = true;  // false: close the connection at once, reading nothing
    bool holdOpen = false;    // after the steps, keep the connection open until the client closes it
};

// A reply that sends `bytes` and closes.
Reply answer(std::string bytes);

// "HTTP/1.1 <status> X", Content-Length, Connection: close, any extra header
// lines (each ending in CR LF), a blank line and the body.
std::string httpText(int status, const std::string& body, const std::string& extraHeaderLines = "");

// The value of the first header line "name: value" of a raw request or
// response, or "(none)".
std::string headerValue(const std::string& raw, const std::string& name);

// The target of a raw request's first line ("/items/1/mesh"), or "".
std::string requestTarget(const std::string& raw);

// Picks the reply to a raw request.
using Router = std::function<Reply(const std::string& request)>;

// A loopback port with nothing listening on it.
int closedLoopbackPort();

class LoopbackServer {
public:
    // A plain HTTP server, or an HTTPS one presenting `tls` when given.
    explicit LoopbackServer(std::vector<Reply> replies, const TlsIdentity* tls = nullptr);
    // A plain HTTP server that answers every request as the router says.
    explicit LoopbackServer(Router router);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    // "http://" or "https://", the host, ":", the port and the path.
    std::string url(const std::string& path = "/", const std::string& host = "127.0.0.1") const;
    // The raw requests received so far, oldest first.
    std::vector<std::string> requests() const;
    // Connections accepted so far (a failed TLS handshake included).
    std::size_t connections() const { return connections_; }

private:
    struct Tls;
    void run();
    void start();
    // Plays `fixed`, or the router's reply when it is null.
    void serve(int fd, const Reply* fixed);

    std::vector<Reply> replies_;
    Router router_;
    std::unique_ptr<Tls> tls_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> connections_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

}  // namespace zantest

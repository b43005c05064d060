/*
 * The constructors prepare either a script of replies or a router, plus a TLS context when an
 * identity is given, and then start() opens the listener and launches the thread that runs run().
 * That thread hands one accepted connection to serve() and closes it before taking the next, so a
 * reply that holds its connection open delays later clients. serve() does the handshake if there
 * is one, stores the raw request under mutex_ and plays the steps through a Link, which hides
 * whether TLS is in use. The loops that wait check stop_, which the destructor sets before it
 * joins the thread.
 */
#include "tests/support/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string_view>

namespace zantest {
namespace {

// 16 MiB, for head and body together. readRequest() tests it between reads, so the last chunk may
// go past it by less than one buffer.
constexpr std::size_t kMaxRequestBytes = std::size_t{16} << 20;

int listenOnLoopback(int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("loopback server: socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port is still zero here, so the system picks a free one; getsockname then writes the
    // chosen number back into address.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, 16) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        close(fd);
        throw std::runtime_error("loopback server: bind");
    }
    port = ntohs(address.sin_port);
    return fd;
}

// One accepted connection, plain or TLS.
struct Link {
    int fd;
    SSL* ssl = nullptr;

    long read(char* buffer, std::size_t size) {
        return ssl ? SSL_read(ssl, buffer, int(size)) : long(recv(fd, buffer, size, 0));
    }
    bool write(std::string_view data) {
        // One send may take only part of the data, so the rest is offered again until nothing is
        // left or the connection fails.
        while (!data.empty()) {
            const long sent = ssl ? SSL_write(ssl, data.data(), int(data.size()))
                                  : long(send(fd, data.data(), data.size(), MSG_NOSIGNAL));
            if (sent <= 0) return false;
            data.remove_prefix(std::size_t(sent));
        }
        return true;
    }
};

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    return text;
}

// The request head and as much body as its Content-Length announces (or what
// arrived before the client stopped sending).
std::string readRequest(Link& link) {
    std::string request;
    char buffer[8192];
    std::size_t headEnd = std::string::npos;
    std::size_t wanted = kMaxRequestBytes;
    while (request.size() < wanted) {
        const long got = link.read(buffer, sizeof buffer);
        if (got <= 0) break;
        request.append(buffer, std::size_t(got));
        // The search covers all bytes so far, so a blank line split between two reads is still
        // found. Until then wanted stays at the maximum.
        if (headEnd == std::string::npos && (headEnd = request.find("\r\n\r\n")) != std::string::npos) {
            const std::string head = lower(request.substr(0, headEnd));
            const std::size_t at = head.find("\r\ncontent-length:");
            // 17 is the length of the searched text, CR LF included; stoul skips the blanks before
            // the number.
            const std::size_t length = at == std::string::npos ? 0 : std::stoul(head.substr(at + 17));
            // With headEnd 100 and a Content-Length of 20, wanted is 100 + 4 + 20 = 124. Without
            // that header it is 104, so the loop ends with the head.
            wanted = std::min(kMaxRequestBytes, headEnd + 4 + length);
        }
    }
    return request;
}

}  // namespace

struct LoopbackServer::Tls {
    SSL_CTX* context = nullptr;
    ~Tls() { SSL_CTX_free(context); }
};

Reply answer(std::string bytes) {
    Reply reply;
    reply.steps.push_back({0, std::move(bytes), 0});
    return reply;
}

std::string httpText(int status, const std::string& body, const std::string& extraHeaderLines) {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaderLines + "\r\n" + body;
}

std::string headerValue(const std::string& raw, const std::string& name) {
    const std::size_t at = raw.find("\r\n" + name + ": ");
    if (at == std::string::npos) return "(none)";
    // Skips CR LF, the name, the colon and the space. In "GET / HTTP/1.1" followed by a Host line,
    // at is 14 and the value starts at 14 + 4 + 4 = 22. The name must match in case too.
    const std::size_t start = at + name.size() + 4;
    return raw.substr(start, raw.find("\r\n", start) - start);
}

std::string requestTarget(const std::string& raw) {
    const std::size_t start = raw.find(' ');
    if (start == std::string::npos) return "";
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, which gives the two characters from 4,
    // "/a".
    const std::size_t end = raw.find(' ', start + 1);
    if (end == std::string::npos) return "";
    return raw.substr(start + 1, end - start - 1);
}

int closedLoopbackPort() {
    int port = 0;
    close(listenOnLoopback(port));
    return port;
}

LoopbackServer::LoopbackServer(std::vector<Reply> replies, const TlsIdentity* tls) : replies_(std::move(replies)) {
    // run() computes replies_.size() - 1, which would wrap around for an empty script.
    if (replies_.empty()) replies_.push_back(answer(httpText(200, "")));
    if (tls) {
        tls_ = std::make_unique<Tls>();
        tls_->context = SSL_CTX_new(TLS_server_method());
        BIO* certBio = BIO_new_mem_buf(tls->certificatePem.data(), int(tls->certificatePem.size()));
        BIO* keyBio = BIO_new_mem_buf(tls->keyPem.data(), int(tls->keyPem.size()));
        X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
        EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
        const bool ok = tls_->context && cert && key && SSL_CTX_use_certificate(tls_->context, cert) == 1 &&
                        SSL_CTX_use_PrivateKey(tls_->context, key) == 1;
        // The context holds its own references to both, so these can go whether or not the set-up
        // worked.
        X509_free(cert);
        EVP_PKEY_free(key);
        BIO_free(certBio);
        BIO_free(keyBio);
        if (!ok) throw std::runtime_error("loopback server: TLS set-up");
    }
    // Comes last because the new thread reads replies_ and tls_ without a lock, and because a
    // throw above must not leave a running thread behind.
    start();
}

LoopbackServer::LoopbackServer(Router router) : router_(std::move(router)) {
    start();
}

void LoopbackServer::start() {
    listener_ = listenOnLoopback(port_);
    thread_ = std::thread([this] { run(); });
}

LoopbackServer::~LoopbackServer() {
    stop_ = true;
    // The listener is closed only after the join, as the thread may still be polling it.
    thread_.join();
    close(listener_);
}

std::string LoopbackServer::url(const std::string& path, const std::string& host) const {
    return std::string(tls_ ? "https://" : "http://") + host + ":" + std::to_string(port_) + path;
}

std::vector<std::string> LoopbackServer::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void LoopbackServer::run() {
    // A client that goes away while we write must not end the test program:
    // SIGPIPE stays blocked on this thread, and the write just fails.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    std::size_t served = 0;
    while (!stop_) {
        pollfd waiting{listener_, POLLIN, 0};
        // The short timeout lets the loop notice stop_ when no client comes.
        if (poll(&waiting, 1, 20) <= 0) continue;
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++connections_;
        // With two replies the connections get index 0, 1, 1, 1 and so on.
        serve(fd, router_ ? nullptr : &replies_[std::min(served++, replies_.size() - 1)]);
        close(fd);
    }
}

void LoopbackServer::serve(int fd, const Reply* fixed) {
    // Such a connection is counted in connections_ but adds nothing to requests_.
    if (fixed && !fixed->readRequest) return;
    // Five seconds for a single read or write, so a silent client cannot hold the thread for good.
    timeval limit{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);

    Link link{fd};
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(nullptr, SSL_free);
    if (tls_) {
        ssl.reset(SSL_new(tls_->context));
        SSL_set_fd(ssl.get(), fd);
        if (SSL_accept(ssl.get()) != 1) {
            ERR_clear_error();
            return;
        }
        link.ssl = ssl.get();
    }
    const std::string request = readRequest(link);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Stored before any reply byte goes out, so a client that has its answer will find its
        // request in requests().
        requests_.push_back(request);
    }
    // The router runs on the server's thread; state it shares with the test needs its own locking.
    const Reply reply = fixed ? *fixed : router_(request);

    auto pause = [this](int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // Sleeps in small slices so that a long scripted pause does not hold up the destructor.
        while (!stop_ && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    bool sending = true;
    for (const Step& step : reply.steps) {
        pause(step.pauseMs);
        // After a failed write the remaining steps still pause but send nothing.
        sending = sending && link.write(step.bytes);
        const std::string filler(64 * 1024, 'x');
        // 150000 filler bytes go out as 65536, 65536 and 18928.
        for (std::size_t left = step.fillerBytes; sending && left > 0;) {
            const std::size_t n = std::min(left, filler.size());
            sending = link.write(std::string_view(filler).substr(0, n));
            left -= n;
        }
    }
    if (reply.holdOpen) {
        char sink[4096];
        while (!stop_) {
            pollfd peer{fd, POLLIN, 0};
            if (poll(&peer, 1, 20) > 0 && link.read(sink, sizeof sink) <= 0) break;
        }
    }
    // Sends the TLS closing alert, which tells the client that the data was not cut short; skipped
    // once a write has failed.
    if (link.ssl && sending) SSL_shutdown(link.ssl);
    shutdown(fd, SHUT_WR);
    ERR_clear_error();
}

}  // namespace zantest

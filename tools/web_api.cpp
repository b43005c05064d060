// zanwebapi: the demo's web API on the loopback address. It answers HTTP GET
// requests with the files of a folder (tools/demo_web): the request target's
// path, without its query, names the file under the folder, so
// "/items/100/texture?rgba=1" is served from "items/100/texture".
//
//   zanwebapi --port N --root FOLDER [--seconds S]
//
// Port 0 takes a free port. It prints "listening on port N" once it takes
// requests, and serves one connection at a time until SIGINT or SIGTERM, or
// for S seconds. Exit codes: 0 after a normal stop, 2 for a bad command line,
// 3 when the port cannot be opened.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/web_files.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void requestStop(int) {
    g_stop = 1;
}

// A request head larger than this is refused; files larger than this are not served.
constexpr std::size_t kMaxHead = 8192;
constexpr std::size_t kMaxFile = 16u << 20;
// A client that sends nothing for this long is dropped.
constexpr int kReceiveTimeoutMs = 2000;

struct WebOptions {
    int port = -1;
    std::string root;
    double seconds = 0;
};

bool parseOptions(int argc, char** argv, WebOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return false;
        const std::string value = argv[++i];
        if (arg == "--port") options.port = std::atoi(value.c_str());
        else if (arg == "--root") options.root = value;
        else if (arg == "--seconds") options.seconds = std::atof(value.c_str());
        else return false;
    }
    return options.port >= 0 && options.port <= 65535 && !options.root.empty();
}

std::string response(int status, const char* reason, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n" +
           body;
}

// The whole file, or nothing when it is not a regular file of a servable size.
bool readFile(const std::string& path, std::string& bytes) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || std::size_t(info.st_size) > kMaxFile)
        return false;
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    bytes = text.str();
    return bool(file);
}

std::string answer(const std::string& head, const std::string& root) {
    const std::size_t methodEnd = head.find(' ');
    const std::size_t targetEnd = head.find(' ', methodEnd + 1);
    if (methodEnd == std::string::npos || targetEnd == std::string::npos) return response(400, "Bad Request", "");
    if (head.compare(0, methodEnd, "GET") != 0) return response(405, "Method Not Allowed", "");
    const std::string path = gameserver::webFilePath(head.substr(methodEnd + 1, targetEnd - methodEnd - 1));
    std::string body;
    if (path.empty() || !readFile(root + "/" + path, body)) return response(404, "Not Found", "");
    return response(200, "OK", body);
}

void serve(int fd, const std::string& root) {
    timeval timeout{kReceiveTimeoutMs / 1000, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    std::string head;
    char buffer[1024];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxHead) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) return;
        head.append(buffer, std::size_t(got));
    }
    const std::string reply = head.find("\r\n\r\n") == std::string::npos ? response(431, "Too Large", "")
                                                                          : answer(head, root);
    for (std::size_t sent = 0; sent < reply.size();) {
        const ssize_t put = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (put <= 0) return;
        sent += std::size_t(put);
    }
}

}  // namespace

int main(int argc, char** argv) {
    WebOptions options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: zanwebapi --port N --root FOLDER [--seconds S]\n");
        return 2;
    }
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(options.port));
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 16) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::fprintf(stderr, "cannot listen on port %d\n", options.port);
        return 3;
    }
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    std::printf("listening on port %d\n", ntohs(address.sin_port));
    std::fflush(stdout);

    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    while (!g_stop && (options.seconds <= 0 || elapsed() < options.seconds)) {
        pollfd waiting{listener, POLLIN, 0};
        if (::poll(&waiting, 1, 100) <= 0) continue;
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        serve(client, options.root);
        ::close(client);
    }
    ::close(listener);
    return 0;
}

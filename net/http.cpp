/*
 * Sends one HTTP request and returns the response or an error text. httpRequest picks the path by
 * scheme: https goes to the platform's client, while plain http is written by hand over a TCP
 * stream and its answer is read by HttpResponseReader. Both paths split the address with
 * splitAfterScheme and take their overall time limit from wholeRequestLimitMs. Failures come back
 * in HttpResponse::error, so a caller looks there before it uses the status.
 */
#include "net/http.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string_view>

#include "core/ascii_text.h"
#include "net/http_reader.h"
#include "platform/https.h"
#include "platform/tcp.h"

namespace zan {
namespace {

constexpr std::string_view kHttpsScheme = "https://";
constexpr std::string_view kHttpScheme = "http://";
constexpr long long kLongestRequestMs = 30000;

// The pieces of an address after its scheme. hostAndPort keeps the text before the port was split
// off, which lets the https path tell an address without any host.
struct UrlParts {
    std::string hostAndPort;
    std::string host;
    std::string path;
    int port = 0;
};

// Splits what follows the scheme into host, port and path: the port is read
// after the last ":" the way atoi reads it (defaultPort when there is none).
UrlParts splitAfterScheme(std::string_view rest, int defaultPort) {
    UrlParts parts;
    // The first '/' ends the host part, so a ':' further on in the path is not taken for a port.
    // "localhost:8080/a/b" gives host "localhost", port 8080 and path "/a/b"; without a '/' the
    // path is "/".
    const std::size_t slash = rest.find('/');
    parts.hostAndPort = std::string(rest.substr(0, slash));
    parts.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
    const std::size_t colon = parts.hostAndPort.rfind(':');
    if (colon == std::string::npos) {
        parts.host = parts.hostAndPort;
        parts.port = defaultPort;
    } else {
        parts.host = parts.hostAndPort.substr(0, colon);
        parts.port = leadingInt(parts.hostAndPort, colon + 1);
    }
    return parts;
}

// Builds a response that carries only an error; the other members keep their defaults.
HttpResponse failure(std::string error) {
    HttpResponse response;
    response.error = std::move(error);
    return response;
}

// In a hand-written request a line break ends the current line, so one inside a value would add
// lines of its own to the header block.
bool hasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// A POST counts even with an empty body, so that on the plain path it still announces
// "Content-Length: 0"; a GET without a body sends neither header.
bool sendsContentType(const std::string& method, const std::string& body) { return !body.empty() || method == "POST"; }

HttpResponse httpsRequest(const std::string& method, const std::string& url, const std::string& body,
                          const HttpHeaders& headers, int timeoutMs, std::size_t maxResponseBytes,
                          std::stop_token stop) {
    const UrlParts parts = splitAfterScheme(std::string_view(url).substr(kHttpsScheme.size()), 443);
    if (parts.hostAndPort.empty() || parts.host.empty()) return failure("bad url: " + url);
    // The port travels as 16 bits, and 0 stands for the scheme's default.
    const std::uint16_t port = static_cast<std::uint16_t>(parts.port);

    platform::HttpsRequest request;
    request.method = method;
    // Rebuilt from the parts, so that the port is always written out and an empty path has become
    // "/".
    request.url = std::string(kHttpsScheme) + parts.host + ":" + std::to_string(port == 0 ? 443 : port) + parts.path;
    request.headers.emplace_back("Accept", "application/json");
    request.headers.insert(request.headers.end(), headers.begin(), headers.end());
    if (sendsContentType(method, body)) request.headers.emplace_back("Content-Type", "application/json");
    request.body = body;
    request.userAgent = "Zandrel/0.2";
    // A timeout of 0 or less is passed as 0 for the single phases; the limit for the whole request
    // still applies, at 30 seconds.
    const long timeout = timeoutMs > 0 ? timeoutMs : 0;
    request.resolveTimeoutMs = request.connectTimeoutMs = request.sendTimeoutMs = request.receiveTimeoutMs = timeout;
    request.totalTimeoutMs = wholeRequestLimitMs(timeoutMs);
    request.stop = std::move(stop);
    request.maxResponseBytes = maxResponseBytes;

    platform::HttpsResult result = platform::httpsRequest(request);
    HttpResponse response;
    response.error = std::move(result.error);
    // Status and body are taken over only without an error, so a failed transfer does not show a
    // partial body.
    if (response.error.empty()) {
        response.status = static_cast<int>(result.status);
        response.body = std::move(result.body);
    }
    return response;
}

std::string requestText(const std::string& method, const ParsedUrl& url, const std::string& body,
                        const HttpHeaders& headers) {
    std::string text = method + " " + url.path + " HTTP/1.1\r\n";
    text += "Host: " + url.host + "\r\n";
    // Asks the server to close the connection after its answer, which is what the receive loop in
    // plainRequest can take as the end.
    text += "Connection: close\r\n";
    text += "Accept: application/json\r\n";
    text += "User-Agent: Zandrel-Server/0.1\r\n";
    for (const auto& [name, value] : headers) text += name + ": " + value + "\r\n";
    if (sendsContentType(method, body)) {
        text += "Content-Type: application/json\r\n";
        // Counts the bytes of the body, which follows the blank line unchanged.
        text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    text += "\r\n";
    text += body;
    return text;
}

HttpResponse plainRequest(const std::string& method, const ParsedUrl& url, const std::string& body,
                          const HttpHeaders& headers, int timeoutMs, std::size_t maxResponseBytes,
                          std::stop_token stop) {
    // Checked before connecting, so a refused request causes no network traffic. The body is left
    // out of the check because its length is announced and line breaks in it are plain data.
    bool injected = hasLineBreak(method) || hasLineBreak(url.host) || hasLineBreak(url.path);
    for (const auto& [name, value] : headers) injected = injected || hasLineBreak(name) || hasLineBreak(value);
    if (injected) return failure("bad request");

    platform::WaitLimits limits;
    // Two limits work together: waitMs is the caller's timeout for a wait, while the deadline is
    // fixed once here and bounds connecting, sending and receiving as a whole.
    limits.waitMs = timeoutMs;
    limits.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wholeRequestLimitMs(timeoutMs));
    limits.stop = stop;
    platform::TcpStream::Failure failed = platform::TcpStream::Failure::none;
    platform::TcpStream stream = platform::TcpStream::connect(url.host, url.port, limits, failed);
    // Tested ahead of the failure kinds, so that a requested stop is reported as "stopped" and not
    // as a failed connection.
    if (stop.stop_requested()) return failure("stopped");
    if (failed == platform::TcpStream::Failure::resolve) return failure("dns failure for " + url.host);
    if (failed != platform::TcpStream::Failure::none)
        return failure("connect failed to " + url.host + ":" + std::to_string(url.port));

    const bool sent = stream.sendAll(requestText(method, url, body, headers));
    if (stop.stop_requested()) return failure("stopped");
    if (!sent) return failure("send failed");

    // The reader takes the response in pieces of up to 8192 bytes, so a header or the body may be
    // split at any byte between two calls of feed.
    HttpResponseReader reader(maxResponseBytes);
    char piece[8192];
    for (;;) {
        const long got = stream.receive(piece, sizeof piece);
        if (got < 0 && stop.stop_requested()) return failure("stopped");
        // 0 means that the peer closed the connection, a negative value that receiving failed;
        // finish is told which, as a close can be a regular end of the response and an error
        // cannot.
        if (got <= 0) return reader.finish(got == 0);
        // When feed wants no more data, the loop ends without waiting for the connection to close.
        if (!reader.feed(std::string_view(piece, static_cast<std::size_t>(got)))) return reader.finish(true);
    }
}

}  // namespace

// Four times the timeout, at most 30 seconds: 5000 gives 20000, while 8000 would give 32000 and is
// cut to 30000. A timeout of 0 or less gives the full 30 seconds. The product is formed in long
// long because a large int times four would overflow.
int wholeRequestLimitMs(int timeoutMs) {
    if (timeoutMs <= 0) return static_cast<int>(kLongestRequestMs);
    return static_cast<int>(std::min(4 * static_cast<long long>(timeoutMs), kLongestRequestMs));
}

// Accepts plain http only, with the scheme in lower case; another address comes back with ok
// unset. A missing port becomes 80, while an empty host or a port of 0 or less leaves the parts
// filled in but ok false.
ParsedUrl parseUrl(const std::string& url) {
    ParsedUrl parsed;
    if (url.size() < kHttpScheme.size() || url.compare(0, kHttpScheme.size(), kHttpScheme) != 0) return parsed;
    UrlParts parts = splitAfterScheme(std::string_view(url).substr(kHttpScheme.size()), 80);
    parsed.host = std::move(parts.host);
    parsed.path = std::move(parts.path);
    parsed.port = parts.port;
    parsed.ok = !parsed.host.empty() && parsed.port > 0;
    return parsed;
}

// Dispatches by scheme, compared in lower case only. An address that is neither https nor a valid
// http one fails before a connection is tried, with the address in the error text.
HttpResponse httpRequest(const std::string& method, const std::string& url, const std::string& body,
                         const HttpHeaders& headers, int timeoutMs, std::size_t maxResponseBytes,
                         std::stop_token stop) {
    if (url.size() > 7 && url.compare(0, kHttpsScheme.size(), kHttpsScheme) == 0)
        return httpsRequest(method, url, body, headers, timeoutMs, maxResponseBytes, std::move(stop));
    const ParsedUrl parsed = parseUrl(url);
    if (!parsed.ok) return failure("unsupported url (only http:// is supported): " + url);
    return plainRequest(method, parsed, body, headers, timeoutMs, maxResponseBytes, std::move(stop));
}

}  // namespace zan

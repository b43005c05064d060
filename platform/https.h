#pragma once
// One blocking HTTPS request (libcurl). The server's certificate and host name
// are always verified against the system's CA store; nothing turns that off.
// Redirects are followed, but never from https to plain http.
#include <cstddef>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct HttpsRequest {
    std::string method = "GET";
    std::string url;  // https:// (and http:// only when allowPlainHttp is set)
    std::vector<std::pair<std::string, std::string>> headers;  // sent in this order
    std::string body;       // sent when not empty, or always for a method other than GET
    std::string userAgent;  // no User-Agent line when empty
    // 0 = no limit of our own. Name resolution and connecting share one limit:
    // the sum of the two that are set. Send and receive limit how long the
    // transfer may go without any byte moving (checked about once a second).
    long resolveTimeoutMs = 0, connectTimeoutMs = 0, sendTimeoutMs = 0, receiveTimeoutMs = 0;
    long totalTimeoutMs = 0;  // the whole transfer, redirects included; 0 = no limit of our own
    std::stop_token stop;     // once requested, the transfer is given up within about 50 ms, name lookup included
    std::size_t maxResponseBytes = std::size_t{64} << 20;  // past it the transfer is aborted
    bool allowPlainHttp = false;  // also accept http:// URLs (redirects still never leave https)
};

struct HttpsResult {
    long status = 0;    // 0 on failure
    std::string body;   // empty on failure
    // Empty on success (whatever the status). Otherwise one of:
    // "bad request" (CR or LF in the method, a header or the agent),
    // "winhttp open failed" (no transfer handle could be made),
    // "https connect failed" (the URL cannot be used),
    // "https request failed, error N" (N = libcurl's error code; 28 = time-out,
    //   18 = the body ended early, 60 = certificate not trusted, ...),
    // "response too large",
    // "stopped" (the stop was requested).
    std::string error;
};

HttpsResult httpsRequest(const HttpsRequest& request);

// Tests only: trust the CA certificates of this PEM file in addition to the
// system's store (adds trust, never relaxes verification). Call it before any
// request is started; it is not safe against requests running at the same time.
void addTrustedCaFile(const std::string& path);

}  // namespace platform

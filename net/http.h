#pragma once
// Blocking HTTP/1.1 requests: "https://" through the platform's HTTPS client,
// "http://" written by hand over a plain TCP connection. Failures are values
// (status 0 and an error text), never exceptions. Safe to call from several
// threads at once; every call opens and closes its own connection.
#include <cstddef>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "net/http_response.h"

namespace zan {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// Largest body httpRequest accepts unless told otherwise.
constexpr std::size_t kMaxHttpResponseBytes = std::size_t{64} << 20;

// An "http://" URL split into its parts.
struct ParsedUrl {
    std::string host;
    std::string path;  // "/" or everything from the first "/" on, query included
    int port = 80;
    bool ok = false;   // host not empty and port above 0
};

// Splits an "http://" URL (exact lower-case scheme); any other URL gives the
// defaults (not ok).
ParsedUrl parseUrl(const std::string& url);

// The longest a whole request may take for a time-out of each wait:
// four waits, at most 30 s (also when the waits have no limit).
int wholeRequestLimitMs(int timeoutMs);

// Sends one request and reads the whole response. Always sends
// "Accept: application/json"; the headers follow in order; a body or a POST
// adds "Content-Type: application/json". timeoutMs limits each wait for the
// network, and wholeRequestLimitMs(timeoutMs) the whole exchange: past
// either the request fails as a time-out does. A body longer than
// maxResponseBytes fails with "response too large"; one that ends early
// fails with "incomplete response" (or the https transport's error); a CR or
// LF in the method, URL or headers fails with "bad request" before anything
// is sent. Once `stop` is requested the request fails with "stopped" within
// about 50 ms, also while the host name is still being looked up.
HttpResponse httpRequest(const std::string& method, const std::string& url, const std::string& body,
                         const HttpHeaders& headers, int timeoutMs,
                         std::size_t maxResponseBytes = kMaxHttpResponseBytes, std::stop_token stop = {});

}  // namespace zan

// HTTP and HTTPS requests against servers on loopback: the exact request
// text, chunked and ending responses, size and time limits, unusable URLs and
// unreachable servers, and a request stopped before or while it runs.
#include "net/http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stop_token>
#include <thread>

#include "tests/support/loopback_server.h"
#include "tests/support/test_ca.h"

namespace {

using zantest::answer;
using zantest::httpText;
using zantest::LoopbackServer;
using zantest::Reply;
using zantest::Step;

// The time for a single wait, not for the request: the whole request may take four times as long,
// here 16 s.
constexpr int kTimeoutMs = 4000;

// Keeps the blank line, so that the last header also ends in a line break and can be searched for
// like the others. The text must contain one.
std::string head(const std::string& raw) { return raw.substr(0, raw.find("\r\n\r\n") + 4); }

TEST(ParseUrl, SplitsHttpUrls) {
    struct Case {
        const char* url;
        const char* host;
        const char* path;
        int port;
        bool ok;
    };
    // The scheme is matched in lower case only, and "https" is not accepted here. Without a usable
    // scheme, host and path stay empty and the port stays 80. With one, the parts are filled in
    // even when the result is not ok: ":abc" gives port 0, and a missing host still leaves the
    // path "/".
    const Case cases[] = {
        {"http://example.test:8080", "example.test", "/", 8080, true},
        {"http://example.test/a/b?q=1&r=2", "example.test", "/a/b?q=1&r=2", 80, true},
        {"http://10.0.0.1:81/x:y", "10.0.0.1", "/x:y", 81, true},
        {"http://example.test:0/", "example.test", "/", 0, false},
        {"http://example.test:abc/", "example.test", "/", 0, false},
        {"http://:8080/", "", "/", 8080, false},
        {"http://", "", "/", 80, false},
        {"HTTP://example.test/", "", "", 80, false},
        {"https://example.test/", "", "", 80, false},
        {"http:/", "", "", 80, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const zan::ParsedUrl parsed = zan::parseUrl(c.url);
        EXPECT_EQ(parsed.host, c.host);
        EXPECT_EQ(parsed.path, c.path);
        EXPECT_EQ(parsed.port, c.port);
        EXPECT_EQ(parsed.ok, c.ok);
    }
}

TEST(HttpRequest, UnusableUrlsFailWithoutConnecting) {
    // Two messages, by scheme: an https address without a host is a "bad url", everything else is
    // called unsupported, even an http address whose only fault is its port or host. Both repeat
    // the URL as it was given.
    const std::pair<std::string, std::string> cases[] = {
        {"http://example.test:0/", "unsupported url (only http:// is supported): http://example.test:0/"},
        {"http://:80/", "unsupported url (only http:// is supported): http://:80/"},
        {"HTTP://example.test/", "unsupported url (only http:// is supported): HTTP://example.test/"},
        {"ftp://example.test/", "unsupported url (only http:// is supported): ftp://example.test/"},
        {"https:///path", "bad url: https:///path"},
        {"https://:8443/path", "bad url: https://:8443/path"},
        {"https://", "bad url: https://"},
    };
    for (const auto& [url, error] : cases) {
        const zan::HttpResponse response = zan::httpRequest("GET", url, "", {}, kTimeoutMs);
        EXPECT_EQ(response.status, 0) << url;
        EXPECT_EQ(response.error, error);
    }
}

TEST(HttpRequest, PlainGetSendsTheExactRequestText) {
    LoopbackServer server({answer(httpText(200, "{}"))});
    // X-B is given before X-A to show that the caller's order is kept and the headers are not
    // sorted.
    const zan::HttpResponse response =
        zan::httpRequest("GET", server.url("/items/5?x=1"), "", {{"X-B", "2"}, {"X-A", "1"}}, kTimeoutMs);
    EXPECT_EQ(response.error, "");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "{}");
    ASSERT_EQ(server.requests().size(), 1u);
    // The Host line has no port although the server listens on another one than 80. A GET without
    // a body sends no content headers.
    EXPECT_EQ(server.requests()[0],
              "GET /items/5?x=1 HTTP/1.1\r\n"
              "Host: 127.0.0.1\r\n"
              "Connection: close\r\n"
              "Accept: application/json\r\n"
              "User-Agent: Zandrel-Server/0.1\r\n"
              "X-B: 2\r\n"
              "X-A: 1\r\n"
              "\r\n");
}

TEST(HttpRequest, PlainPostSendsContentHeadersAfterTheCallerHeaders) {
    LoopbackServer server({answer(httpText(200, ""))});
    // An empty body still announces its type and a length of 0, so the server knows that nothing
    // follows. One server takes both requests, hence back().
    for (const std::string body : {"", "{\"a\":1}"}) {
        zan::httpRequest("POST", server.url("/p"), body, {{"X-A", "1"}}, kTimeoutMs);
        EXPECT_EQ(server.requests().back(),
                  "POST /p HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nAccept: application/json\r\n"
                  "User-Agent: Zandrel-Server/0.1\r\nX-A: 1\r\nContent-Type: application/json\r\n"
                  "Content-Length: " +
                      std::to_string(body.size()) + "\r\n\r\n" + body);
    }
}

TEST(HttpRequest, PlainErrorStatusComesBackWithItsBody) {
    LoopbackServer server({answer(httpText(404, "no such item"))});
    const zan::HttpResponse response = zan::httpRequest("GET", server.url("/"), "", {}, kTimeoutMs);
    // An error status is an answer, not a failure: error stays empty, and callers have to look at
    // the status themselves.
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.body, "no such item");
    EXPECT_EQ(response.error, "");
}

TEST(HttpRequest, PlainChunkedResponseIsJoined) {
    // The chunks come in separate writes with pauses, as a streaming server sends them.
    Reply chunked;
    // The first number of a step is the pause before it in milliseconds. The pauses make it likely
    // that the client reads the chunks separately, and the header is in mixed case on purpose.
    chunked.steps = {{0, "HTTP/1.1 200 OK\r\nTRANSFER-ENCODING: Chunked\r\n\r\n4;x=y\r\nWiki\r\n", 0},
                     {20, "5\r\npedia\r\n", 0},
                     {20, "0\r\n\r\n", 0}};
    LoopbackServer server({chunked});
    const zan::HttpResponse response = zan::httpRequest("GET", server.url("/"), "", {}, kTimeoutMs);
    EXPECT_EQ(response.error, "");
    EXPECT_EQ(response.body, "Wikipedia");
}

TEST(HttpRequest, PlainCompleteBodyNeedsNoClose) {
    // The server keeps the connection open after a complete response: the
    // request ends with the body, not with the receive time-out.
    Reply sized = answer(httpText(200, "done"));
    sized.holdOpen = true;
    Reply chunked = answer("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\ndone\r\n0\r\n\r\n");
    chunked.holdOpen = true;
    for (const Reply& reply : {sized, chunked}) {
        LoopbackServer server({reply});
        // With waits of 60 s, a client that relied on the time-out or the close would hold up the
        // test for a long time and not pass quickly by chance.
        const zan::HttpResponse response = zan::httpRequest("GET", server.url("/"), "", {}, 60000);
        EXPECT_EQ(response.error, "");
        EXPECT_EQ(response.body, "done");
    }
}

TEST(HttpRequest, PlainResponsesThatEndBadly) {
    // A held-open reply sends its text and then goes silent without closing, so the client's
    // time-out has to end the request.
    Reply stalled = answer("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc");
    stalled.holdOpen = true;
    Reply stalledHead = answer("HTTP/1.1 200 OK\r\n");
    stalledHead.holdOpen = true;
    Reply slowOpenEnded = answer("HTTP/1.1 200 OK\r\n\r\nabc");
    slowOpenEnded.holdOpen = true;
    struct Case {
        const char* name;
        Reply reply;
        const char* error;
    };
    // Whatever ends the response, the place decides the error: before the blank line it is
    // malformed, after it incomplete. An open-ended body that a close would complete is incomplete
    // when the time-out ends it.
    const Case cases[] = {
        {"cut before the blank line", answer("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n"), "malformed response"},
        {"not HTTP", answer("hello\r\n\r\nworld"), "malformed response"},
        {"nothing at all", answer(""), "malformed response"},
        {"length not reached", answer("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"), "incomplete response"},
        {"no last chunk", answer("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n"),
         "incomplete response"},
        {"time-out inside the body", stalled, "incomplete response"},
        {"time-out inside an open-ended body", slowOpenEnded, "incomplete response"},
        {"time-out inside the head", stalledHead, "malformed response"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server({c.reply});
        // Waits of 300 ms are enough on loopback and keep short the three cases that have to run
        // into the time-out.
        const zan::HttpResponse response = zan::httpRequest("GET", server.url("/"), "", {}, 300);
        EXPECT_EQ(response.status, 0);
        EXPECT_EQ(response.body, "");
        EXPECT_EQ(response.error, c.error);
    }
}

TEST(HttpRequest, PlainServerClosingAtOnceIsAFailure) {
    Reply closing;
    closing.readRequest = false;
    LoopbackServer server({closing});
    // The server closes without reading, and a body of 1 MiB makes it likely that the client is
    // still sending then. Timing decides whether the send fails or the empty answer is noticed
    // first, so either error is accepted.
    const zan::HttpResponse response = zan::httpRequest("POST", server.url("/"), std::string(1 << 20, 'a'), {}, 2000);
    EXPECT_EQ(response.status, 0);
    EXPECT_TRUE(response.error == "send failed" || response.error == "malformed response") << response.error;
}

TEST(HttpRequest, PlainResponseSizeLimit) {
    LoopbackServer server({answer(httpText(200, std::string(1000, 'a')))});
    // The limit is inclusive: a body of 1000 bytes fails with 999 and passes with 1000.
    EXPECT_EQ(zan::httpRequest("GET", server.url("/"), "", {}, kTimeoutMs, 999).error, "response too large");
    EXPECT_EQ(zan::httpRequest("GET", server.url("/"), "", {}, kTimeoutMs, 1000).body.size(), 1000u);

    Reply endless;
    // Sends 1 GiB with no length announced, so the client cannot refuse it from the head; it has
    // to count what arrives and give up soon after 1 MiB.
    endless.steps = {{0, "HTTP/1.1 200 OK\r\n\r\n", 0}, {0, "", std::size_t(1) << 30}};
    LoopbackServer flood({endless});
    const zan::HttpResponse flooded = zan::httpRequest("GET", flood.url("/"), "", {}, kTimeoutMs, 1 << 20);
    EXPECT_EQ(flooded.status, 0);
    EXPECT_EQ(flooded.error, "response too large");
}

TEST(HttpRequest, LineBreaksAreRefusedBeforeAnythingIsSent) {
    LoopbackServer server({answer(httpText(200, ""))});
    const int port = server.port();
    struct Case {
        std::string method, url;
        zan::HttpHeaders headers;
    };
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    // One row for each place a line break could enter the request text: method, path, header
    // value, header name and host, the name with a lone "\n". The last row shows that the https
    // transport is checked too.
    const Case cases[] = {
        {"GET / HTTP/1.1\r\nX: y\r\n\r\nGET", base + "/", {}},
        {"GET", base + "/a\r\nX-Injected: 1", {}},
        {"GET", base + "/", {{"X-A", "1\r\nX-Injected: 1"}}},
        {"GET", base + "/", {{"X-A\nX-Injected", "1"}}},
        {"GET", "http://127.0.0.1\r\nX: 1:" + std::to_string(port) + "/", {}},
        {"POST", "https://localhost:" + std::to_string(port) + "/", {{"X-A", "1\r\nX-Injected: 1"}}},
    };
    for (const Case& c : cases) {
        const zan::HttpResponse response = zan::httpRequest(c.method, c.url, "", c.headers, kTimeoutMs);
        EXPECT_EQ(response.status, 0);
        EXPECT_EQ(response.error, "bad request");
    }
    // The check comes before connecting: the https row would also have opened a connection to this
    // plain server if it had got that far.
    EXPECT_EQ(server.connections(), 0u);
}

TEST(HttpRequest, PlainUnreachableServers) {
    // A port on which nothing listens, so connecting is refused. Names under .invalid are reserved
    // and never resolve, which makes the first check independent of the network.
    const int closed = zantest::closedLoopbackPort();
    EXPECT_EQ(zan::httpRequest("GET", "http://nothing.invalid/", "", {}, kTimeoutMs).error,
              "dns failure for nothing.invalid");
    EXPECT_EQ(zan::httpRequest("GET", "http://127.0.0.1:" + std::to_string(closed) + "/", "", {}, kTimeoutMs).error,
              "connect failed to 127.0.0.1:" + std::to_string(closed));
}

// For requests over TLS to a server whose certificate this process trusts. The URLs name
// localhost, which the certificate has to match.
class HttpsRequestTest : public ::testing::Test {
protected:
    const zantest::TlsIdentity& identity = zantest::trustedLocalhostIdentity();
};

TEST_F(HttpsRequestTest, SendsFixedThenCallerThenContentHeaders) {
    LoopbackServer server({answer(httpText(200, "{\"ok\":true}"))}, &identity);
    const zan::HttpResponse response =
        zan::httpRequest("POST", server.url("/api?x=1", "localhost"), "", {{"X-B", "2"}, {"X-A", "1"}}, kTimeoutMs);
    EXPECT_EQ(response.error, "");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "{\"ok\":true}");
    const std::string raw = head(server.requests().at(0));
    EXPECT_EQ(raw.substr(0, raw.find("\r\n")), "POST /api?x=1 HTTP/1.1");
    // Not the name the plain transport sends, which is Zandrel-Server/0.1.
    EXPECT_NE(raw.find("\r\nUser-Agent: Zandrel/0.2\r\n"), std::string::npos);
    EXPECT_NE(raw.find("\r\nContent-Length: 0\r\n"), std::string::npos);
    const std::size_t accept = raw.find("\r\nAccept: application/json\r\n");
    const std::size_t b = raw.find("\r\nX-B: 2\r\n"), a = raw.find("\r\nX-A: 1\r\n");
    const std::size_t type = raw.find("\r\nContent-Type: application/json\r\n");
    // This one check covers the others. A header that is not found has position npos, the largest
    // value, and would break the chain accept < b < a < type, because type is known to be found.
    ASSERT_NE(type, std::string::npos);
    EXPECT_LT(accept, b);
    EXPECT_LT(b, a);
    EXPECT_LT(a, type);
}

TEST_F(HttpsRequestTest, GetWithoutPathOrBodyRequestsTheRoot) {
    LoopbackServer server({answer(httpText(404, "missing"))}, &identity);
    // Built by hand because server.url() takes a path, and here the URL has to end with the port.
    const std::string url = "https://localhost:" + std::to_string(server.port());
    const zan::HttpResponse response = zan::httpRequest("GET", url, "", {}, kTimeoutMs);
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.body, "missing");
    EXPECT_EQ(response.error, "");
    const std::string raw = head(server.requests().at(0));
    EXPECT_EQ(raw.substr(0, raw.find("\r\n")), "GET / HTTP/1.1");
    // Without a body a GET has neither content header, unlike the POST above with its length of 0.
    EXPECT_EQ(raw.find("Content-Type"), std::string::npos);
    EXPECT_EQ(raw.find("Content-Length"), std::string::npos);
}

TEST_F(HttpsRequestTest, FailuresAreValues) {
    // A CA that is never added to the trusted ones. Its certificate names the right host, so the
    // unknown issuer is all that can be wrong.
    zantest::TestCa stranger("Unknown CA");
    const zantest::TlsIdentity foreign = stranger.issue({"localhost"}, {});
    LoopbackServer untrusted({answer(httpText(200, "x"))}, &foreign);
    LoopbackServer cut({answer("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc")}, &identity);
    LoopbackServer big({answer(httpText(200, std::string(100, 'a')))}, &identity);
    struct Case {
        std::string url;
        std::size_t limit;
        std::string error;
    };
    // The number in the message tells the causes apart: 60 for the unknown issuer, 18 for a body
    // that ends early, 7 when nothing listens. Passing the size limit has the same text as over
    // plain HTTP.
    const Case cases[] = {
        {untrusted.url("/", "localhost"), zan::kMaxHttpResponseBytes, "https request failed, error 60"},
        {cut.url("/", "localhost"), zan::kMaxHttpResponseBytes, "https request failed, error 18"},
        {big.url("/", "localhost"), 99, "response too large"},
        {"https://localhost:" + std::to_string(zantest::closedLoopbackPort()) + "/", zan::kMaxHttpResponseBytes,
         "https request failed, error 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const zan::HttpResponse response = zan::httpRequest("GET", c.url, "", {}, kTimeoutMs, c.limit);
        EXPECT_EQ(response.status, 0);
        EXPECT_EQ(response.body, "");
        EXPECT_EQ(response.error, c.error);
    }
}

// A server that sends a large body one byte every 100 ms: never idle long
// enough for a wait's time-out, and 25 s before it would be done.
Reply trickle() {
    Reply reply;
    reply.steps.push_back({0, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n", 0});
    // 250 steps of 100 ms make the 25 s. They send 250 of the 100000 bytes announced, so the
    // response never becomes complete.
    for (int i = 0; i < 250; ++i) reply.steps.push_back({100, "x", 0});
    return reply;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Four times 500 is 2000, but four times 8000 would be 32000 and is capped at 30000. A wait of 0
// gets the cap too and not a limit of 0, and four times 2000000000 does not fit in 32 bits, so the
// product must not wrap round.
TEST(HttpRequest, WholeRequestLimitIsFourWaitsAtMostThirtySeconds) {
    EXPECT_EQ(zan::wholeRequestLimitMs(500), 2000);
    EXPECT_EQ(zan::wholeRequestLimitMs(4000), 16000);
    EXPECT_EQ(zan::wholeRequestLimitMs(8000), 30000);
    EXPECT_EQ(zan::wholeRequestLimitMs(0), 30000);
    EXPECT_EQ(zan::wholeRequestLimitMs(2000000000), 30000);
}

// Waits of 1 s give the whole request 4 s, on both transports; a stop
// request ends it at once.
class TricklingServer : public ::testing::TestWithParam<bool> {
protected:
    bool secure() const { return GetParam(); }
    LoopbackServer server{{trickle()}, secure() ? &zantest::trustedLocalhostIdentity() : nullptr};
    std::string url() const { return server.url("/", secure() ? "localhost" : "127.0.0.1"); }
};

TEST_P(TricklingServer, FailsAtTheWholeRequestDeadlineAsATimeOutDoes) {
    const auto start = std::chrono::steady_clock::now();
    // A byte comes every 100 ms, so no wait ever reaches its 1 s; only the limit on the whole
    // request, 4 s, can end this.
    const zan::HttpResponse response = zan::httpRequest("GET", url(), "", {}, 1000);
    const double took = secondsSince(start);
    EXPECT_EQ(response.status, 0);
    EXPECT_EQ(response.error, secure() ? "https request failed, error 28" : "incomplete response");
    // A little under 4 s leaves room for differences between clocks. The upper bound is wide for
    // slow machines, yet well short of the 25 s.
    EXPECT_GE(took, 3.9);
    EXPECT_LT(took, 15.0) << "the trickle would have lasted 25 s";
}

TEST_P(TricklingServer, StopRequestEndsTheRequestAtOnce) {
    // Declared outside the scope because the thread writes to it by reference. It is read only
    // after the thread has been joined.
    zan::HttpResponse response;
    const auto start = std::chrono::steady_clock::now();
    {
        std::jthread request([&](std::stop_token stop) {
            response = zan::httpRequest("GET", url(), "", {}, kTimeoutMs, zan::kMaxHttpResponseBytes, stop);
        });
        // Gives the request time to connect and begin receiving, so that the stop meets it while
        // it waits for data.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Leaving the scope requests the stop and waits for the request.
    }
    const double took = secondsSince(start);
    EXPECT_EQ(response.status, 0);
    EXPECT_EQ(response.error, "stopped");
    // Includes the 300 ms of sleep, so the stop itself has about 1.2 s to take effect.
    EXPECT_LT(took, 1.5) << "the whole-request deadline is 16 s";
}

TEST(HttpRequest, StoppedBeforeItStartsSendsNothing) {
    LoopbackServer server({answer(httpText(200, "x"))});
    std::stop_source stop;
    // The stop is already requested when the call begins, so the request has to look at the token
    // before it sends anything.
    stop.request_stop();
    const zan::HttpResponse response =
        zan::httpRequest("GET", server.url("/"), "", {}, kTimeoutMs, zan::kMaxHttpResponseBytes, stop.get_token());
    EXPECT_EQ(response.error, "stopped");
    EXPECT_TRUE(server.requests().empty());
}

// Runs each test once per transport, and the names show in the output which of the two failed.
INSTANTIATE_TEST_SUITE_P(PlainAndTls, TricklingServer, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Tls" : "Plain"; });

}  // namespace

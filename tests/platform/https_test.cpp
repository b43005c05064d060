// HTTPS requests against a loopback server with a certificate from a test
// CA: trust and host name checks, redirects, size and time limits, plain HTTP
// only when allowed, and requests refused before anything is sent.
#include "platform/https.h"

#include <gtest/gtest.h>

#include "tests/support/loopback_server.h"
#include "tests/support/test_ca.h"

namespace {

using zantest::answer;
using zantest::headerValue;
using zantest::httpText;
using zantest::LoopbackServer;
using zantest::Reply;
using zantest::TestCa;
using zantest::TlsIdentity;

// Sends requests through platform::httpsRequest to LoopbackServer objects, which answer with
// prepared replies and record the raw text they received. A server given an identity speaks TLS,
// one without speaks plain HTTP. Each test builds a request with get, changes the fields it is
// about, and compares both ends: the status, body and error returned, and what reached the server.
// Success leaves the error empty, while the failures checked here give a message with status 0 or
// no body.
class HttpsTest : public ::testing::Test {
protected:
    static platform::HttpsRequest get(const std::string& url) {
        platform::HttpsRequest request;
        request.url = url;
        // Long enough for a local exchange, yet a request that hangs still ends. The plain HTTP
        // permission is left at its default, which refuses.
        request.connectTimeoutMs = request.receiveTimeoutMs = request.sendTimeoutMs = 5000;
        return request;
    }

    const TlsIdentity& identity = zantest::trustedLocalhostIdentity();
};

// True when no request bytes reached the server (a connection may have been
// made and dropped).
bool nothingReceived(const LoopbackServer& server) {
    // A recorded request can be an empty string, so counting the entries would not be enough.
    for (const std::string& request : server.requests())
        if (!request.empty()) return false;
    return true;
}

TEST_F(HttpsTest, TrustedServerAnswersWithStatusAndBody) {
    LoopbackServer server({answer(httpText(201, "made"))}, &identity);
    // The host in the URL has to be "localhost", the name the certificate was made for.
    platform::HttpsRequest request = get(server.url("/things?a=1", "localhost"));
    request.method = "POST";
    request.body = "{\"x\":1}";
    request.userAgent = "Agent/1";
    request.headers = {{"X-One", "1"}, {"Content-Type", "application/json"}, {"X-Empty", ""}};

    const platform::HttpsResult result = platform::httpsRequest(request);

    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.status, 201);
    EXPECT_EQ(result.body, "made");
    // Has to stop the test on failure, because the next line reads element 0.
    ASSERT_EQ(server.requests().size(), 1u);
    const std::string raw = server.requests()[0];
    EXPECT_EQ(raw.substr(0, raw.find("\r\n")), "POST /things?a=1 HTTP/1.1");
    EXPECT_EQ(headerValue(raw, "User-Agent"), "Agent/1");
    // A header with an empty value is still sent, as a bare name and colon, and not dropped.
    EXPECT_NE(raw.find("\r\nX-Empty:\r\n"), std::string::npos);
    // Headers go out in the order they were given.
    EXPECT_LT(raw.find("X-One: 1"), raw.find("Content-Type: application/json"));
    // The body {"x":1} is 7 bytes long.
    EXPECT_EQ(headerValue(raw, "Content-Length"), "7");
    // headerValue gives "(none)" for a header that is absent. In HTTP, an Expect header could make
    // the client wait for an interim answer before it sends the body.
    EXPECT_EQ(headerValue(raw, "Expect"), "(none)");
    // Skips the 4 bytes of the blank line that ends the headers, leaving the body alone.
    EXPECT_EQ(raw.substr(raw.find("\r\n\r\n") + 4), "{\"x\":1}");
}

TEST_F(HttpsTest, BodyWithoutContentTypeGetsNoneAdded) {
    LoopbackServer server({answer(httpText(200, ""))}, &identity);
    platform::HttpsRequest request = get(server.url("/", "localhost"));
    request.method = "PUT";
    request.body = "data";
    EXPECT_EQ(platform::httpsRequest(request).status, 200);
    const std::string raw = server.requests().at(0);
    EXPECT_EQ(raw.substr(0, 4), "PUT ");
    // The type is the caller's to give; a body alone does not bring in a default one.
    EXPECT_EQ(headerValue(raw, "Content-Type"), "(none)");
}

TEST_F(HttpsTest, CertificateOfUnknownCaIsRefused) {
    TestCa stranger("Unknown CA");
    // The certificate carries the right host name, so its issuer is the only reason left to refuse
    // it.
    const TlsIdentity foreign = stranger.issue({"localhost"}, {});
    LoopbackServer server({answer(httpText(200, "secret"))}, &foreign);
    const platform::HttpsResult result = platform::httpsRequest(get(server.url("/", "localhost")));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.body, "");
    EXPECT_EQ(result.error, "https request failed, error 60");
    // The check comes before the request is written, so a server that is not trusted sees neither
    // path nor headers.
    EXPECT_TRUE(nothingReceived(server));
}

TEST_F(HttpsTest, CertificateForAnotherHostNameIsRefused) {
    LoopbackServer server({answer(httpText(200, "secret"))}, &identity);  // made for "localhost" only
    // Reaches the same server by address. The issuer is trusted this time and only the name
    // differs, yet the error is the same as for an unknown CA, so callers cannot tell the two
    // apart by it.
    const platform::HttpsResult result = platform::httpsRequest(get(server.url("/", "127.0.0.1")));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.error, "https request failed, error 60");
    EXPECT_TRUE(nothingReceived(server));
}

TEST_F(HttpsTest, ResponseSizeLimit) {
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    struct Case {
        const char* name;
        Reply reply;
        std::size_t limit;
        const char* error;
    };
    // The limit is inclusive: 100 bytes pass and 101 do not. Chunk sizes are hexadecimal, so 40
    // means 64 bytes. The first chunk fits under 100 and the second makes 128, and as no total is
    // announced, this can be noticed only by counting while the body arrives.
    const Case cases[] = {
        {"announced length past the limit", answer(httpText(200, std::string(101, 'a'))), 100, "response too large"},
        {"chunked body growing past the limit",
         answer(chunked + "40\r\n" + std::string(64, 'a') + "\r\n40\r\n" + std::string(64, 'b') + "\r\n0\r\n\r\n"), 100,
         "response too large"},
        {"exactly the limit", answer(httpText(200, std::string(100, 'a'))), 100, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server({c.reply}, &identity);
        platform::HttpsRequest request = get(server.url("/", "localhost"));
        request.maxResponseBytes = c.limit;
        const platform::HttpsResult result = platform::httpsRequest(request);
        EXPECT_EQ(result.error, c.error);
        // An empty error text starts with its closing zero, which counts as false and selects the
        // full size. With an error the body has to be empty, even if the first 64 bytes had
        // already arrived.
        EXPECT_EQ(result.body.size(), *c.error ? 0u : c.limit);
    }
}

TEST_F(HttpsTest, BodyEndingEarlyIsAFailure) {
    // Announces 10 bytes and sends 3. The part that arrived is not handed over as if it were a
    // complete body.
    Reply cut = answer("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc");
    LoopbackServer server({cut}, &identity);
    const platform::HttpsResult result = platform::httpsRequest(get(server.url("/", "localhost")));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.body, "");
    EXPECT_EQ(result.error, "https request failed, error 18");
}

TEST_F(HttpsTest, StalledBodyTimesOut) {
    Reply stalled = answer("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc");
    // Keeps the connection open after the 3 bytes. The client then sees no early end, and only its
    // own time limit can finish the request.
    stalled.holdOpen = true;
    LoopbackServer server({stalled}, &identity);
    platform::HttpsRequest request = get(server.url("/", "localhost"));
    request.receiveTimeoutMs = 200;
    const platform::HttpsResult result = platform::httpsRequest(request);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.error, "https request failed, error 28");
}

TEST_F(HttpsTest, RedirectToPlainHttpIsNotFollowed) {
    LoopbackServer plain({answer(httpText(200, "plain"))});
    // The plain server has to exist first, since its address goes into the Location header. The
    // 302 is not returned to the caller either: a refused redirect is a failure with status 0.
    LoopbackServer secure({answer(httpText(302, "", "Location: " + plain.url("/") + "\r\n"))}, &identity);
    const platform::HttpsResult result = platform::httpsRequest(get(secure.url("/", "localhost")));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.error, "https request failed, error 1");
    EXPECT_TRUE(nothingReceived(plain));
}

TEST_F(HttpsTest, RedirectWithinHttpsIsFollowed) {
    LoopbackServer target({answer(httpText(200, "moved here"))}, &identity);
    // The target is a second server, so the redirect leads to a new connection with its own
    // certificate check. The caller sees only the final answer, not the 301.
    LoopbackServer secure({answer(httpText(301, "", "Location: " + target.url("/new", "localhost") + "\r\n"))},
                          &identity);
    const platform::HttpsResult result = platform::httpsRequest(get(secure.url("/old", "localhost")));
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, "moved here");
}

TEST_F(HttpsTest, PlainHttpOnlyWhenAllowed) {
    LoopbackServer plain({answer(httpText(200, "plain"))});
    platform::HttpsRequest request = get(plain.url("/"));
    // Refused with the same text as an unusable URL. Nothing is sent, so the server's single reply
    // is still there for the second attempt.
    EXPECT_EQ(platform::httpsRequest(request).error, "https connect failed");
    EXPECT_TRUE(nothingReceived(plain));

    request.allowPlainHttp = true;
    const platform::HttpsResult result = platform::httpsRequest(request);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.body, "plain");
}

TEST_F(HttpsTest, LineBreaksAreRefusedBeforeSending) {
    LoopbackServer server({answer(httpText(200, ""))}, &identity);
    // Covers a full line break in a value, a lone line feed in a name and a lone carriage return
    // at the end of a value. Either character alone is enough for a refusal.
    const std::vector<std::pair<std::string, std::string>> injected[] = {
        {{"X-A", "1\r\nX-Injected: 1"}}, {{"X-A\n", "1"}}, {{"X-A", "1\r"}}};
    for (const auto& headers : injected) {
        platform::HttpsRequest request = get(server.url("/", "localhost"));
        request.headers = headers;
        EXPECT_EQ(platform::httpsRequest(request).error, "bad request");
    }
    // Starts from a fresh request each time, so that exactly one field is bad and the refusal can
    // be put down to it.
    platform::HttpsRequest request = get(server.url("/", "localhost"));
    request.method = "GET /x HTTP/1.1\r\nX: y\r\n";
    EXPECT_EQ(platform::httpsRequest(request).error, "bad request");
    request = get(server.url("/", "localhost"));
    request.userAgent = "a\r\nX: y";
    EXPECT_EQ(platform::httpsRequest(request).error, "bad request");
    // Stronger than nothingReceived: the fields are checked before a connection is even opened.
    EXPECT_EQ(server.connections(), 0u);
}

TEST_F(HttpsTest, UnreachableServersAndUnusableUrls) {
    struct Case {
        // Owns its text, because the first URL is put together at run time from a port number.
        std::string url;
        const char* error;
    };
    // The first two get as far as connecting or looking up the host and report a number; the
    // top-level name "invalid" is reserved and does not resolve. The last two name no usable
    // protocol and get the fixed text without a number.
    const Case cases[] = {
        {"https://localhost:" + std::to_string(zantest::closedLoopbackPort()) + "/", "https request failed, error 7"},
        {"https://nothing.invalid/", "https request failed, error 6"},
        {"ftp://localhost/", "https connect failed"},
        {"not a url", "https connect failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        platform::HttpsRequest request = get(c.url);
        const platform::HttpsResult result = platform::httpsRequest(request);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.error, c.error);
    }
}

}  // namespace

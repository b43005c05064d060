// The web API client: request signatures, each call's endpoint, method and
// body, and what every call gives back when the server fails or is unreachable.
#include "net/server_api.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "core/crypto.h"
#include "tests/support/loopback_server.h"

namespace {

using zan::Json;
using zantest::answer;
using zantest::httpText;
using zantest::LoopbackServer;

// Drives ServerApi over real HTTP against a LoopbackServer that plays back prepared replies and
// records the raw requests. A test lists its replies, gets a client from apiFor, makes its calls,
// then checks the results or splits the recorded text with parse. Signatures are recomputed with
// signRequest from the timestamp the request carried, and signRequest is itself pinned to fixed
// digests. The failure tests point the client at a closed port instead.
const std::string kSecret = "s3cr3t-signing-key";

struct Request {
    std::string line, body;
    std::string gameId, timestamp, signature;
};

// Splits a raw HTTP request at its first blank line, which raw must contain. The head keeps the
// line break of its last header (end + 2), and the body starts after all four separator bytes (end
// + 4).
Request parse(const std::string& raw) {
    const std::size_t end = raw.find("\r\n\r\n");
    const std::string head = raw.substr(0, end + 2);
    return {raw.substr(0, raw.find("\r\n")), raw.substr(end + 4), zantest::headerValue(head, "X-Game-Id"),
            zantest::headerValue(head, "X-Timestamp"), zantest::headerValue(head, "X-Signature")};
}

zan::ServerApi apiFor(const LoopbackServer& server) { return {server.url(""), 7, kSecret}; }

// Whole seconds since the epoch, the unit X-Timestamp is compared in.
long long now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Signatures a web API server computes for these requests (HMAC-SHA256 of
// "timestamp.method.path.body", in lower-case hex).
TEST(SignRequest, SignsTimestampMethodPathAndBody) {
    // The signed text here is "1700000000.POST./api/v1/server/close." followed by the JSON body.
    EXPECT_EQ(zan::signRequest("key", 1700000000, "POST", "/api/v1/server/close", "{\"job_id\":\"j\"}"),
              "03f29394a2bab4229d48e8d9dbdb86131aa77bd51f5f72d19c59c9b3c7b54f18");
    // An empty body still leaves its separator, so the signed text is "5.GET./p." with the final
    // dot.
    EXPECT_EQ(zan::signRequest("key", 5, "GET", "/p", ""),
              "430ddc9f92c5e03d5f17c428309e8a73183bfaac9b9b1d70c95958a64cd97cdf");
}

TEST(ServerApi, SignedPostCarriesGameIdTimestampAndSignature) {
    LoopbackServer server({answer(httpText(200, "{}"))});
    // The clock is read on both sides of the call, so the check holds even when a second ticks
    // over during the request.
    const long long before = now();
    EXPECT_TRUE(apiFor(server).dsSet("s", "k", 1));
    const long long after = now();

    const std::string raw = server.requests().at(0);
    const Request request = parse(raw);
    EXPECT_EQ(request.line, "POST /api/v1/server/datastore/set HTTP/1.1");
    // Members come out in key order, not argument order: the store is passed first but "key" is
    // written first.
    EXPECT_EQ(request.body, "{\"key\":\"k\",\"store\":\"s\",\"value\":1}");
    EXPECT_EQ(request.gameId, "7");
    const long long timestamp = std::stoll(request.timestamp);
    EXPECT_GE(timestamp, before);
    EXPECT_LE(timestamp, after);
    EXPECT_EQ(request.signature,
              zan::signRequest(kSecret, timestamp, "POST", "/api/v1/server/datastore/set", request.body));
    // The leading line break ties each match to the start of a header line, so the same text
    // inside a value doesn't count.
    EXPECT_LT(raw.find("\r\nX-Game-Id:"), raw.find("\r\nX-Timestamp:"));
    EXPECT_LT(raw.find("\r\nX-Timestamp:"), raw.find("\r\nX-Signature:"));
    EXPECT_LT(raw.find("\r\nX-Signature:"), raw.find("\r\nContent-Type:"));
    // The secret goes into the HMAC as its key and must not appear in the headers or the body.
    EXPECT_EQ(raw.find(kSecret), std::string::npos);
}

TEST(ServerApi, GetQueryIsPercentEncodedAndNotSigned) {
    LoopbackServer server({answer(httpText(200, "{\"value\":[1,2]}"))});
    // The characters ~-._ stay as they are, a space becomes %20 rather than a plus, and the two
    // UTF-8 bytes C3 A9 are escaped one by one as %C3%A9.
    const Json value = apiFor(server).dsGet("a&b=c", "?# \xC3\xA9~-._");
    EXPECT_EQ(value.dump(), "{\"value\":[1,2]}");

    const Request request = parse(server.requests().at(0));
    EXPECT_EQ(request.line,
              "GET /api/v1/server/datastore/get?store=a%26b%3Dc&key=%3F%23%20%C3%A9~-._ HTTP/1.1");
    EXPECT_EQ(request.body, "");
    // The signed path stops before the question mark, and the body part is empty for a GET.
    EXPECT_EQ(request.signature,
              zan::signRequest(kSecret, std::stoll(request.timestamp), "GET", "/api/v1/server/datastore/get", ""));
}

// Each call's method, path and body (members in key order, numbers as JSON numbers).
TEST(ServerApi, EveryCallUsesItsEndpoint) {
    // One prepared reply has to serve all the calls below, since the server is not given another.
    LoopbackServer server({answer(httpText(200, "{}"))});
    const zan::ServerApi api = apiFor(server);
    struct Case {
        std::function<void()> call;
        std::string line, body;
    };
    // The first user id needs more than 32 bits, so a narrower type on the way would change the
    // line. In friendAnswer the first argument is sent as "user" and the second as "from". The
    // teleport data is given as b, a and expected as a, b, so nested objects are ordered too.
    const Case cases[] = {
        {[&] { api.dsIncrement("st", "k", 2.5); }, "POST /api/v1/server/datastore/increment",
         "{\"delta\":2.5,\"key\":\"k\",\"store\":\"st\"}"},
        {[&] { api.dsRemove("st", "k"); }, "POST /api/v1/server/datastore/remove", "{\"key\":\"k\",\"store\":\"st\"}"},
        {[&] { api.hasBadge(12345678901LL, 9); }, "GET /api/v1/server/badges/has?user_id=12345678901&badge_id=9", ""},
        {[&] { api.awardBadge(42, 9); }, "POST /api/v1/server/badges/award", "{\"badge_id\":9,\"user_id\":42}"},
        {[&] { api.fetchPlace(31, nullptr); }, "GET /api/v1/server/places/31", ""},
        {[&] { api.friendRequest(1, 2); }, "POST /api/v1/server/friends/request", "{\"from\":1,\"to\":2}"},
        {[&] { api.friendAnswer(3, 1, true); }, "POST /api/v1/server/friends/answer",
         "{\"accept\":true,\"from\":1,\"user\":3}"},
        {[&] { api.filterText("hi there", 5); }, "POST /api/v1/server/text/filter",
         "{\"text\":\"hi there\",\"user_id\":5}"},
        {[&] { api.registerServer("job-1", nullptr); }, "POST /api/v1/server/register", "{\"job_id\":\"job-1\"}"},
        {[&] { api.heartbeat("job-1", 4, 0); }, "POST /api/v1/server/heartbeat",
         "{\"errors\":0,\"job_id\":\"job-1\",\"players\":4}"},
        {[&] { api.teleport("job-1", 5, 77, Json::Object{{"b", 1}, {"a", "x"}}); }, "POST /api/v1/server/teleport",
         "{\"data\":{\"a\":\"x\",\"b\":1},\"job_id\":\"job-1\",\"place_id\":77,\"user_id\":5}"},
        {[&] { api.redeemTicket("ticket-abc", "job-1"); }, "POST /api/v1/server/ticket/redeem",
         "{\"job_id\":\"job-1\",\"token\":\"ticket-abc\"}"},
        {[&] { api.closeServer("job-1"); }, "POST /api/v1/server/close", "{\"job_id\":\"job-1\"}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        c.call();
        // Each call returns after its reply, so the last recorded request is the one just made.
        const Request request = parse(server.requests().back());
        EXPECT_EQ(request.line, c.line + " HTTP/1.1");
        EXPECT_EQ(request.body, c.body);
        // "GET /api/v1/server/places/31" splits into "GET" and "/api/v1/server/places/31". For the
        // badge query the path is cut at the question mark; without one, find gives npos and
        // substr keeps the whole path.
        const std::string method = c.line.substr(0, c.line.find(' '));
        std::string path = c.line.substr(method.size() + 1);
        path = path.substr(0, path.find('?'));
        EXPECT_EQ(request.signature, zan::signRequest(kSecret, std::stoll(request.timestamp), method, path, request.body));
    }
}

// The number 1, the string "true" and a bare true outside an object all count as no badge, and so
// does a proper answer under status 500.
TEST(ServerApi, HasBadgeOnlyForTheJsonValueTrue) {
    const std::pair<std::string, bool> cases[] = {
        {httpText(200, "{\"has\":true}"), true},   {httpText(200, "{\"has\":1}"), false},
        {httpText(200, "{\"has\":\"true\"}"), false}, {httpText(200, "{}"), false},
        {httpText(200, "true"), false},            {httpText(200, "not json"), false},
        {httpText(500, "{\"has\":true}"), false},
    };
    for (const auto& [reply, has] : cases) {
        LoopbackServer server({answer(reply)});
        EXPECT_EQ(apiFor(server).hasBadge(1, 2), has) << reply;
    }
}

// The friend calls read "status" and filterText reads "text", so one reply serves all three. A
// failed status, a member that isn't a string, a missing member and a body that isn't JSON all end
// in the same fallback. For filterText that is the empty string, not the text passed in.
TEST(ServerApi, StringResultsFallBackOnFailure) {
    struct Case {
        std::string reply;
        const char* friendStatus;
        const char* filtered;
    };
    const Case cases[] = {
        {httpText(200, "{\"status\":\"sent\",\"text\":\"#### there\"}"), "sent", "#### there"},
        {httpText(500, "{\"status\":\"sent\",\"text\":\"x\"}"), "error", ""},
        {httpText(200, "{\"status\":1,\"text\":2}"), "error", ""},
        {httpText(200, "{}"), "error", ""},
        {httpText(200, "<html>"), "error", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        LoopbackServer server({answer(c.reply)});
        const zan::ServerApi api = apiFor(server);
        EXPECT_EQ(api.friendRequest(1, 2), c.friendStatus);
        EXPECT_EQ(api.friendAnswer(1, 2, false), c.friendStatus);
        EXPECT_EQ(api.filterText("hello there", 1), c.filtered);
    }
}

// Any of these failures yields JSON null, so a caller can't tell a 404 from a broken or empty
// body. Status 201 and a top-level array are accepted.
TEST(ServerApi, JsonResultsAreNullUnlessSuccessfulJson) {
    const std::pair<std::string, std::string> cases[] = {
        {httpText(200, "{\"value\":3}"), "{\"value\":3}"},
        {httpText(201, "[1]"), "[1]"},
        {httpText(404, "{\"value\":3}"), "null"},
        {httpText(200, "{broken"), "null"},
        {httpText(200, ""), "null"},
    };
    for (const auto& [reply, expected] : cases) {
        SCOPED_TRACE(reply);
        LoopbackServer server({answer(reply)});
        const zan::ServerApi api = apiFor(server);
        EXPECT_EQ(api.dsIncrement("s", "k", 1).dump(), expected);
        EXPECT_EQ(api.awardBadge(1, 2).dump(), expected);
        EXPECT_EQ(api.teleport("j", 1, 2, nullptr).dump(), expected);
        EXPECT_EQ(api.redeemTicket("t", "j").dump(), expected);
    }
}

// The bodies are empty, so these calls must judge by status alone. The pair 299 and 300 marks the
// upper edge of success.
TEST(ServerApi, BoolResultsFollowTheStatus) {
    for (int status : {200, 204, 299, 300, 403, 500}) {
        LoopbackServer server({answer(httpText(status, ""))});
        const zan::ServerApi api = apiFor(server);
        const bool ok = status < 300;
        EXPECT_EQ(api.dsSet("s", "k", nullptr), ok) << status;
        EXPECT_EQ(api.dsRemove("s", "k"), ok) << status;
        EXPECT_EQ(api.heartbeat("j", 1, 0), ok) << status;
        EXPECT_EQ(api.closeServer("j"), ok) << status;
    }
}

TEST(ServerApi, RegisterServerFillsOutWhateverTheStatus) {
    // Replies are used in order: the first call gets the 403, the second the 200.
    LoopbackServer server({answer(httpText(403, "{\"error\":\"bad signature\"}")), answer(httpText(200, "{\"id\":1}"))});
    const zan::ServerApi api = apiFor(server);
    Json out = "untouched";
    EXPECT_FALSE(api.registerServer("job", &out));
    EXPECT_EQ(out.dump(), "{\"error\":\"bad signature\"}");
    EXPECT_TRUE(api.registerServer("job", &out));
    EXPECT_EQ(out.dump(), "{\"id\":1}");

    // With no reply at all, out is still overwritten with null, so the earlier {"id":1} doesn't
    // linger.
    const zan::ServerApi unreachable{"http://127.0.0.1:" + std::to_string(zantest::closedLoopbackPort()), 7, kSecret};
    EXPECT_FALSE(unreachable.registerServer("job", &out));
    EXPECT_EQ(out.dump(), "null");
}

// Unlike registerServer, a failed fetchPlace leaves out as it was. An empty body under 200 is a
// success and clears out, and "raw{" shows that the body isn't parsed as JSON.
TEST(ServerApi, FetchPlaceCopiesTheRawBodyOnlyOnSuccess) {
    LoopbackServer server({answer(httpText(404, "gone")), answer(httpText(200, "")), answer(httpText(200, "raw{"))});
    const zan::ServerApi api = apiFor(server);
    std::string out = "before";
    EXPECT_FALSE(api.fetchPlace(3, &out));
    EXPECT_EQ(out, "before");
    EXPECT_TRUE(api.fetchPlace(3, &out));
    EXPECT_EQ(out, "");
    EXPECT_TRUE(api.fetchPlace(3, &out));
    EXPECT_EQ(out, "raw{");
}

TEST(ServerApi, TransportFailuresGiveTheFallbacksAndNeverTheSecret) {
    // Nothing listens on this port, so the connection fails before any HTTP status exists.
    const zan::ServerApi api{"http://127.0.0.1:" + std::to_string(zantest::closedLoopbackPort()), 7, kSecret};
    EXPECT_EQ(api.filterText("hi", 1), "");
    EXPECT_EQ(api.friendRequest(1, 2), "error");
    EXPECT_FALSE(api.hasBadge(1, 2));
    EXPECT_EQ(api.dsGet("s", "k").dump(), "null");
    std::string place = "kept";
    EXPECT_FALSE(api.fetchPlace(1, &place));
    EXPECT_EQ(place, "kept");

    // Both requests run while the list is built, before the first check. Status 0 stands for no
    // HTTP answer, and the error text must then say something without containing the secret.
    for (const zan::HttpResponse& response : {api.post("/api/v1/server/close", nullptr), api.get("/x", "q=1")}) {
        EXPECT_EQ(response.status, 0);
        EXPECT_FALSE(response.error.empty());
        EXPECT_EQ(response.error.find(kSecret), std::string::npos);
    }
}

}  // namespace

/*
 * Turns each game-server operation into one signed, blocking HTTP request and its response into a
 * plain value. The operations build a JSON body or a query and go through post or get, which have
 * the headers signed before httpRequest sends them. The response is then reduced to a success
 * flag, a parsed body, one string member or the raw text. The methods keep no state between calls,
 * so base, gameId and secret must be set before the first one.
 */
#include "net/server_api.h"

#include <chrono>
#include <variant>

#include "core/ascii_text.h"
#include "core/crypto.h"

namespace zan {
namespace {

constexpr int kTimeoutMs = 8000;

// Uses the wall clock because its epoch means the same on other machines, which a steady clock's
// does not. Fractions of a second are cut off.
long long unixSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

HttpHeaders signedHeaders(const ServerApi& api, const std::string& method, const std::string& path,
                          const std::string& body) {
    // Read once, so that the header and the signed text carry the same second; two readings could
    // straddle a tick and disagree.
    const long long timestamp = unixSeconds();
    return {{"X-Game-Id", std::to_string(api.gameId)},
            {"X-Timestamp", std::to_string(timestamp)},
            {"X-Signature", signRequest(api.secret, timestamp, method, path, body)}};
}

// RFC 3986: every byte but letters, digits and "-._~" as "%XX".
std::string percentEncoded(const std::string& text) {
    std::string out;
    // The unsigned type keeps bytes from 0x80 up positive, so that the shift below yields 0 to 15.
    // UTF-8 text is encoded byte by byte: "é" (C3 A9) becomes "%C3%A9".
    for (unsigned char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~';
        if (plain) {
            out += char(c);
        } else {
            out += '%';
            out += hexDigit(c >> 4, true);
            out += hexDigit(c, true);
        }
    }
    return out;
}

bool succeeded(const HttpResponse& response) { return response.status >= 200 && response.status <= 299; }

// Any parse failure becomes null, so callers cannot tell a malformed body from a literal JSON
// null.
Json tryParse(const HttpResponse& response) {
    try {
        return Json::parse(response.body);
    } catch (...) {
        return nullptr;
    }
}

Json parsedOnSuccess(const HttpResponse& response) { return succeeded(response) ? tryParse(response) : Json(); }

// A member of the parsed body when the call succeeded and it is a string.
std::string stringMember(const HttpResponse& response, const std::string& name, const std::string& fallback) {
    if (!succeeded(response)) return fallback;
    // Kept in a local because member below may refer into it.
    const Json body = tryParse(response);
    const Json& member = body.at(name);
    return std::holds_alternative<std::string>(member.value) ? member.str() : fallback;
}

}  // namespace

std::string signRequest(const std::string& secret, long long timestamp, const std::string& method,
                        const std::string& path, const std::string& body) {
    // With timestamp 5, method "GET", path "/a" and an empty body, the signed text is "5.GET./a."
    // with the last dot kept.
    return hmacSha256Hex(secret, std::to_string(timestamp) + "." + method + "." + path + "." + body);
}

HttpResponse ServerApi::post(const std::string& path, const Json& body) const {
    // Written out once, so that the bytes signed are exactly the bytes sent.
    const std::string text = body.dump();
    return httpRequest("POST", base + path, text, signedHeaders(*this, "POST", path, text), kTimeoutMs);
}

HttpResponse ServerApi::get(const std::string& path, const std::string& query) const {
    const std::string url = query.empty() ? base + path : base + path + "?" + query;
    // The signature covers path alone, without base or query, and an empty string in place of a
    // body.
    return httpRequest("GET", url, "", signedHeaders(*this, "GET", path, ""), kTimeoutMs);
}

// Null stands for a failed call, an unreadable body and a JSON null alike. Both names are encoded,
// so a "&" or "=" inside them cannot split the query.
Json ServerApi::dsGet(const std::string& store, const std::string& key) const {
    return parsedOnSuccess(
        get("/api/v1/server/datastore/get", "store=" + percentEncoded(store) + "&key=" + percentEncoded(key)));
}

bool ServerApi::dsSet(const std::string& store, const std::string& key, const Json& value) const {
    return succeeded(
        post("/api/v1/server/datastore/set", Json::Object{{"key", key}, {"store", store}, {"value", value}}));
}

Json ServerApi::dsIncrement(const std::string& store, const std::string& key, double delta) const {
    return parsedOnSuccess(
        post("/api/v1/server/datastore/increment", Json::Object{{"delta", delta}, {"key", key}, {"store", store}}));
}

bool ServerApi::dsRemove(const std::string& store, const std::string& key) const {
    return succeeded(post("/api/v1/server/datastore/remove", Json::Object{{"key", key}, {"store", store}}));
}

bool ServerApi::hasBadge(long long userId, int badgeId) const {
    const std::string query =
        "user_id=" + percentEncoded(std::to_string(userId)) + "&badge_id=" + percentEncoded(std::to_string(badgeId));
    const HttpResponse response = get("/api/v1/server/badges/has", query);
    // Held by value, since the parsed body is a temporary that ends with this statement.
    const Json has = parsedOnSuccess(response).at("has");
    return std::holds_alternative<bool>(has.value) && has.boolean();
}

Json ServerApi::awardBadge(long long userId, int badgeId) const {
    return parsedOnSuccess(post("/api/v1/server/badges/award", Json::Object{{"badge_id", badgeId}, {"user_id", userId}}));
}

bool ServerApi::fetchPlace(int placeId, std::string* out) const {
    // Not const, so that the body can be moved to the caller instead of copied.
    HttpResponse response = get("/api/v1/server/places/" + std::to_string(placeId), "");
    if (!succeeded(response)) return false;
    if (out) *out = std::move(response.body);
    return true;
}

// "error" also results when the call succeeds but "status" is missing or not a string.
std::string ServerApi::friendRequest(long long from, long long to) const {
    return stringMember(post("/api/v1/server/friends/request", Json::Object{{"from", from}, {"to", to}}), "status",
                        "error");
}

std::string ServerApi::friendAnswer(long long user, long long from, bool accept) const {
    return stringMember(
        post("/api/v1/server/friends/answer", Json::Object{{"accept", accept}, {"from", from}, {"user", user}}),
        "status", "error");
}

// An empty result may be a failure or a text that the service returned empty; the caller cannot
// tell which.
std::string ServerApi::filterText(const std::string& text, long long userId) const {
    return stringMember(post("/api/v1/server/text/filter", Json::Object{{"text", text}, {"user_id", userId}}), "text",
                        "");
}

bool ServerApi::registerServer(const std::string& jobId, Json* out) const {
    const HttpResponse response = post("/api/v1/server/register", Json::Object{{"job_id", jobId}});
    // Filled before the status is checked, so the caller can read the body of a refusal too; it is
    // null when that body is not JSON.
    if (out) *out = tryParse(response);
    return succeeded(response);
}

bool ServerApi::heartbeat(const std::string& jobId, int players, int errors) const {
    return succeeded(post("/api/v1/server/heartbeat",
                          Json::Object{{"errors", errors}, {"job_id", jobId}, {"players", players}}));
}

Json ServerApi::teleport(const std::string& jobId, long long userId, int placeId, const Json& data) const {
    return parsedOnSuccess(post(
        "/api/v1/server/teleport",
        Json::Object{{"data", data}, {"job_id", jobId}, {"place_id", placeId}, {"user_id", userId}}));
}

Json ServerApi::redeemTicket(const std::string& token, const std::string& jobId) const {
    return parsedOnSuccess(post("/api/v1/server/ticket/redeem", Json::Object{{"job_id", jobId}, {"token", token}}));
}

bool ServerApi::closeServer(const std::string& jobId) const {
    return succeeded(post("/api/v1/server/close", Json::Object{{"job_id", jobId}}));
}

}  // namespace zan

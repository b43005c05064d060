#pragma once
// A game server's client of the platform web API: signed JSON requests under
// "/api/v1/server/". Every request carries the game id, a timestamp and an
// HMAC-SHA256 signature made with `secret`; the secret itself never leaves the
// process and appears in no error text. Calls block for at most the HTTP
// time-outs (8000 ms) and report failures as values, never by throwing.
#include <string>

#include "core/json.h"
#include "net/http.h"

namespace zan {

// HMAC-SHA256 (lower-case hex) with `secret` as key over
// timestamp "." method "." path "." body.
std::string signRequest(const std::string& secret, long long timestamp, const std::string& method,
                        const std::string& path, const std::string& body);

struct ServerApi {
    std::string base;    // web API root, without a trailing "/"
    int gameId = 0;
    std::string secret;  // signing key, filled by the owner at run time

    // A signed POST of body (written with Json::dump) to base + path.
    HttpResponse post(const std::string& path, const Json& body) const;
    // A signed GET of base + path, with "?" and the query when it is not empty
    // (the query is not signed).
    HttpResponse get(const std::string& path, const std::string& query) const;

    // Success means a status from 200 to 299. The Json results are the parsed
    // response body on success and null otherwise (also for a body that is not
    // JSON).
    Json dsGet(const std::string& store, const std::string& key) const;
    bool dsSet(const std::string& store, const std::string& key, const Json& value) const;
    Json dsIncrement(const std::string& store, const std::string& key, double delta) const;
    bool dsRemove(const std::string& store, const std::string& key) const;
    // True only on success with a body whose "has" is the JSON value true.
    bool hasBadge(long long userId, int badgeId) const;
    Json awardBadge(long long userId, int badgeId) const;
    // On success the raw body goes to out when given; out is untouched otherwise.
    bool fetchPlace(int placeId, std::string* out) const;
    // The body's "status" string on success; "error" otherwise.
    std::string friendRequest(long long from, long long to) const;
    std::string friendAnswer(long long user, long long from, bool accept) const;
    // The body's "text" string on success; the empty string otherwise.
    std::string filterText(const std::string& text, long long userId) const;
    // out, when given, receives the parsed body whatever the status.
    bool registerServer(const std::string& jobId, Json* out) const;
    bool heartbeat(const std::string& jobId, int players, int errors) const;
    Json teleport(const std::string& jobId, long long userId, int placeId, const Json& data) const;
    Json redeemTicket(const std::string& token, const std::string& jobId) const;
    bool closeServer(const std::string& jobId) const;
};

}  // namespace zan

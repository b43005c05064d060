#pragma once
// Everything scripts may ask of the rest of the program, as optional hooks
// filled by whoever creates the script host. An empty hook means the owner
// does not offer that service; the binding then does nothing or answers
// false or nil, never an error (Teleport excepted).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/instance.h"
#include "core/json.h"
#include "core/value.h"

namespace zan {

struct ServerApi;

struct ScriptServices {
    // The signed server web API for data stores; null keeps data-store values
    // in the host's own memory. Not owned: it must outlive the host.
    const ServerApi* api = nullptr;
    // Every line a script prints or warns, and every "Script error: " line.
    std::function<void(const std::string& line)> output;
    std::function<void(const std::shared_ptr<Instance>& player, const std::string& message)> kick;
    // The part hit by the ray, with the distance to the hit in *distance.
    std::function<std::shared_ptr<Instance>(const Vec3& origin, const Vec3& direction, double* distance)> raycast;
    // A remote event fired by a script; player is empty for FireServer and
    // FireAllClients. Returns why the event could not be sent, which the
    // script gets as an error, or nothing when it was sent (or needed not be).
    std::function<std::string(const std::shared_ptr<Instance>& remoteEvent, const std::shared_ptr<Instance>& player,
                              const std::vector<Value>& args)>
        remote;
    // A purchase prompt for the player. Returns why it could not be sent,
    // which the script gets as an error, or nothing when it was sent (or
    // needed not be).
    std::function<std::string(const std::shared_ptr<Instance>& player, int passId)> promptGamePass;
    std::function<std::string(const std::shared_ptr<Instance>& player, int productId)> promptProduct;
    std::function<bool(long long userId, int passId)> ownsGamePass;
    std::function<bool(long long userId, int badgeId)> awardBadge;
    std::function<bool(long long userId, int badgeId)> hasBadge;
    std::function<bool(const std::shared_ptr<Instance>& player, int placeId, const Json& data)> teleport;
    std::function<Json(const std::shared_ptr<Instance>& player)> joinData;
    int placeId = 0;
    bool isServer = false;
};

}  // namespace zan

/*
 * Turns the torso movement between two frames into a walk phase, a walk strength and an air blend
 * for each character. State of characters no longer in the part list is dropped first, then each
 * torso's speed is measured against its stored origin, which is overwritten for the next frame.
 * The caller therefore has to run this once per frame, before anything poses limbs from the maps.
 */
#include "client/world/walk_animation.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_set>

namespace {

// The set views the model strings inside `parts` instead of copying them, so it must not outlive
// this call. Any part with a yaw keeps its character, not just the torso.
void forgetAbsentCharacters(WalkState& walk, const std::vector<DrawPart>& parts) {
    std::unordered_set<std::string_view> present;
    for (const DrawPart& part : parts)
        if (part.hasYaw) present.insert(part.model);
    const auto absent = [&present](const auto& entry) { return !present.contains(entry.first); };
    std::erase_if(walk.walkPhase, absent);
    std::erase_if(walk.walkAmount, absent);
    std::erase_if(walk.airBlend, absent);
    std::erase_if(walk.lastTorsoOrigin, absent);
}

}  // namespace

double walkValue(const std::map<std::string, double>& values, const std::string& model) {
    const auto found = values.find(model);
    return found == values.end() ? 0 : found->second;
}

void advanceWalk(WalkState& walk, const std::vector<DrawPart>& parts, double dt, int snapshots) {
    forgetAbsentCharacters(walk, parts);
    for (const DrawPart& part : parts) {
        if (!part.hasYaw || part.name != "Torso") continue;
        const std::string& model = part.model;
        const zan::Vec3 origin = part.origin;
        double speed = 0;
        bool airborne = false;
        const auto last = walk.lastTorsoOrigin.find(model);
        // A character seen for the first time has no earlier origin and counts as standing; the dt
        // test keeps the divisions below from blowing up.
        if (last != walk.lastTorsoOrigin.end() && dt > 0.0001) {
            speed = std::hypot(origin.x - last->second.x, origin.z - last->second.z) / dt;
            // Rising and falling both count: a change of 0.1 in height over a 0.02 s frame is 5
            // per second, above the limit of 3.
            airborne = snapshots > 1 && std::abs(origin.y - last->second.y) / dt > 3;
        }
        double& air = walk.airBlend[model];
        // Full air pose after 0.1 s, gone again after 0.125 s.
        air = airborne ? std::min(air + 10 * dt, 1.0) : std::max(air - 8 * dt, 0.0);
        walk.lastTorsoOrigin[model] = origin;

        double& phase = walk.walkPhase[model];
        double& amount = walk.walkAmount[model];
        if (snapshots > 1 && speed > 0.6 && !airborne) {
            // The swing follows the speed between 5 and 14 radians per second: speed 16 gives 12,
            // speed 2 gives 5 and speed 30 gives 14.
            phase += std::clamp(0.75 * speed, 5.0, 14.0) * dt;
            amount = std::min(amount + 6 * dt, 1.0);
        } else {
            // What rounding leaves of the last steps counts as stopped, so the
            // walk ends after 1/6 s of standing however the frames split it.
            amount = amount - 6 * dt > 1e-9 ? amount - 6 * dt : 0.0;
            // The phase holds still while the swing fades and restarts at 0 once nothing shows, so
            // the next walk begins with the limbs at rest.
            if (amount <= 0) phase = 0;
        }
    }
}

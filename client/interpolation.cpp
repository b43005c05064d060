#include "client/interpolation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

namespace {

// Where the render time goes this frame: towards the target 0.1 s behind the
// server clock, at most 15% faster than the frame clock, never backwards on
// its own, and never more than 0.15 s behind the target.
void advanceRenderTime(SnapshotState& state, double now, double dt) {
    const double target = std::min(state.snaps.back().time, now - state.clockOffset - 0.1);
    const double behind = target - state.renderTime;
    const double step = behind < 0 ? 0 : std::min(1.15 * dt, behind);
    state.renderTime = std::max(target - 0.15, state.renderTime + step);
}

double lerp(double from, double to, double alpha) {
    return from + (to - from) * alpha;
}

zan::Vec3 lerp(const zan::Vec3& from, const zan::Vec3& to, double alpha) {
    return {lerp(from.x, to.x, alpha), lerp(from.y, to.y, alpha), lerp(from.z, to.z, alpha)};
}

// An axis turned by 90 degrees or more between the snaps jumps to its new value.
double blendDegrees(double from, double to, double alpha) {
    return std::abs(to - from) < 90 ? lerp(from, to, alpha) : to;
}

// Moves `part` (its state in the newer snap) back towards `older`, its state in
// the older snap. Only position, origin, rotation and yaw are blended.
void blend(DrawPart& part, const DrawPart& older, double alpha) {
    part.position = lerp(older.position, part.position, alpha);
    part.origin = lerp(older.origin, part.origin, alpha);
    part.rotation = {blendDegrees(older.rotation.x, part.rotation.x, alpha),
                     blendDegrees(older.rotation.y, part.rotation.y, alpha),
                     blendDegrees(older.rotation.z, part.rotation.z, alpha)};
    // The IEEE remainder is in -pi..pi, so the turn takes the shorter way.
    part.yaw = older.yaw + std::remainder(part.yaw - older.yaw, 2 * std::numbers::pi) * alpha;
}

std::string nameKey(const DrawPart& part) {
    return part.model + "/" + part.name;
}

// Indexes the older snap unless it is the one already indexed (the same snap
// stays the older one for several frames). The first part of a key counts.
const SnapIndex& indexOf(const Snap& snap, SnapIndex& index) {
    if (index.snap == &snap && index.time == snap.time) return index;
    index.snap = &snap;
    index.time = snap.time;
    index.byId.clear();
    index.byName.clear();
    index.byId.reserve(snap.parts.size());
    for (const DrawPart& part : snap.parts) {
        if (part.id != 0)
            index.byId.try_emplace(part.id, &part);
        else
            index.byName.try_emplace(nameKey(part), &part);
    }
    return index;
}

// The part's state in the indexed snap; an id part never matches by name.
const DrawPart* match(const SnapIndex& index, const DrawPart& part) {
    if (part.id != 0) {
        const auto found = index.byId.find(part.id);
        return found == index.byId.end() ? nullptr : found->second;
    }
    const auto found = index.byName.find(nameKey(part));
    return found == index.byName.end() ? nullptr : found->second;
}

// Copies the snap's parts into the frame's list, reusing the list's storage
// (and its strings') from the frame before.
void copyParts(const SnapParts& parts, std::vector<DrawPart>& frameParts) {
    frameParts.resize(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) frameParts[i] = parts[i];
}

}  // namespace

void interpolateFrame(SnapshotState& state, double now, double dt, std::vector<DrawPart>& frameParts) {
    auto& snaps = state.snaps;
    if (snaps.empty()) return;
    advanceRenderTime(state, now, dt);
    while (snaps.size() > 2 && state.renderTime >= snaps[1].time) snaps.pop_front();

    const Snap& older = snaps[0];
    if (snaps.size() == 1 || state.renderTime <= older.time) {
        copyParts(older.parts, frameParts);
        return;
    }
    const Snap& newer = snaps[1];
    copyParts(newer.parts, frameParts);
    const double alpha =
        std::clamp((state.renderTime - older.time) / std::max(0.0001, newer.time - older.time), 0.0, 1.0);
    const SnapIndex& olderParts = indexOf(older, state.olderIndex);
    for (DrawPart& part : frameParts) {
        if (const DrawPart* olderPart = match(olderParts, part)) blend(part, *olderPart, alpha);
    }
}

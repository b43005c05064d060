#include "client/world/interpolation.h"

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

// The members of `part` that blending moves, as `shown` has them.
void restoreMoved(DrawPart& part, const DrawPart& shown) {
    part.position = shown.position;
    part.origin = shown.origin;
    part.rotation = shown.rotation;
    part.yaw = shown.yaw;
}

// Sets the members of `part` that blending moves between their states in the
// older snap and in the newer one. Every other member keeps the newer state.
void blend(DrawPart& part, const DrawPart& older, const DrawPart& newer, double alpha) {
    part.position = lerp(older.position, newer.position, alpha);
    part.origin = lerp(older.origin, newer.origin, alpha);
    part.rotation = {blendDegrees(older.rotation.x, newer.rotation.x, alpha),
                     blendDegrees(older.rotation.y, newer.rotation.y, alpha),
                     blendDegrees(older.rotation.z, newer.rotation.z, alpha)};
    // The IEEE remainder is in -pi..pi, so the turn takes the shorter way. A
    // turn already in that range is its own remainder, which spares most
    // parts (those that never turn) the costly call.
    const double turn = newer.yaw - older.yaw;
    const double shorter = std::abs(turn) <= std::numbers::pi ? turn : std::remainder(turn, 2 * std::numbers::pi);
    part.yaw = older.yaw + shorter * alpha;
}

std::string nameKey(const DrawPart& part) {
    return part.model + "/" + part.name;
}

// Finds each part's state in the older snap. Both snaps list their parts in
// ascending id order, so the parts without an id come first and the parts
// with one are matched by walking the two lists together; the first part of
// an id counts. A part without an id matches the first part without one of
// the same model and name (a snap of the part map holds one at most).
class OlderParts {
public:
    explicit OlderParts(const SnapParts& parts) : parts_(parts) {
        while (withId_ < parts_.size() && parts_[withId_].id == 0) ++withId_;
        next_ = withId_;
    }

    // Asked for the parts of the newer snap in their order.
    const DrawPart* match(const DrawPart& part) {
        if (part.id == 0) {
            const std::string key = nameKey(part);
            for (std::size_t i = 0; i < withId_; ++i)
                if (nameKey(parts_[i]) == key) return &parts_[i];
            return nullptr;
        }
        while (next_ < parts_.size() && parts_[next_].id < part.id) ++next_;
        return next_ < parts_.size() && parts_[next_].id == part.id ? &parts_[next_] : nullptr;
    }

private:
    const SnapParts& parts_;
    std::size_t withId_ = 0;  // the parts without an id come before this
    std::size_t next_ = 0;    // no older part before this matches a later id
};

// Makes the frame part list hold the snap's parts, apart from the members
// that blending moves, which the caller sets. A slot is copied only when its
// part is not the one it held already: the list showed the same snap last
// frame, or a snap that shares the part (a part that did not change between
// two snapshots is one shared record).
void showSnap(const Snap& snap, SnapshotState& state, std::vector<DrawPart>& frameParts) {
    const std::vector<SharedPart>& parts = *snap.parts.shared();
    const std::vector<SharedPart>* held = state.frameSource.get();
    if (!held || state.frameStorage != frameParts.data() || frameParts.size() != held->size()) held = nullptr;
    if (held == &parts) return;
    const std::size_t reusable = held ? held->size() : 0;
    // Reuses the list's storage (and its strings') from the frame before.
    frameParts.resize(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (i >= reusable || (*held)[i] != parts[i]) frameParts[i] = *parts[i];
    state.frameSource = snap.parts.shared();
    state.frameStorage = frameParts.data();
}

}  // namespace

void interpolateFrame(SnapshotState& state, double now, double dt, std::vector<DrawPart>& frameParts) {
    auto& snaps = state.snaps;
    if (snaps.empty()) return;
    advanceRenderTime(state, now, dt);
    while (snaps.size() > 2 && state.renderTime >= snaps[1].time) snaps.pop_front();

    const Snap& older = snaps[0];
    if (snaps.size() == 1 || state.renderTime <= older.time) {
        showSnap(older, state, frameParts);
        for (std::size_t i = 0; i < frameParts.size(); ++i) restoreMoved(frameParts[i], older.parts[i]);
        return;
    }
    const Snap& newer = snaps[1];
    showSnap(newer, state, frameParts);
    const double alpha =
        std::clamp((state.renderTime - older.time) / std::max(0.0001, newer.time - older.time), 0.0, 1.0);
    OlderParts olderParts(older.parts);
    for (std::size_t i = 0; i < frameParts.size(); ++i) {
        const DrawPart& shown = newer.parts[i];
        if (const DrawPart* olderPart = olderParts.match(shown))
            blend(frameParts[i], *olderPart, shown, alpha);
        else
            restoreMoved(frameParts[i], shown);
    }
}

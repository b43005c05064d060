// The snapshot step and the frame's interpolation, on any sequence of
// messages. The input is a JSON array whose elements are messages, or pairs
// [seconds since the last frame, message]; each message is applied at its
// frame's session clock and the frame is interpolated after it. The buffer
// keeps at most 16 snaps in strictly increasing time; the part map keeps
// within its budget; an accepted snapshot is buffered with a copy of the
// part map; the frame shows one of the two oldest snaps, blended: members
// other than position, origin, rotation and yaw are those of that snap, and
// positions lie between the two snaps'.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "client/world/interpolation.h"
#include "client/world/lighting.h"
#include "client/world/snapshot_buffer.h"
#include "core/json.h"
#include "fuzz/check.h"

namespace {

using zan::Json;

void checkBuffer(const SnapshotState& state) {
    check(state.snaps.size() <= maxSnaps, "the buffer holds at most 16 snaps");
    for (std::size_t i = 1; i < state.snaps.size(); ++i)
        check(state.snaps[i - 1].time < state.snaps[i].time, "buffered times strictly increase");
    std::size_t bytes = 0;
    for (const auto& [id, part] : state.partMap.parts()) {
        check(part->id == id, "each part is kept under its id");
        bytes += partFootprint(*part);
    }
    check(bytes == state.partMap.bytes() && bytes <= partBudgetBytes, "the part map keeps within its budget");
}

bool sameUnblended(const DrawPart& a, const DrawPart& b) {
    return a.name == b.name && a.model == b.model && a.face == b.face && a.id == b.id && a.hasYaw == b.hasYaw &&
           a.mesh == b.mesh && a.tex == b.tex && a.shirt == b.shirt && a.pants == b.pants && a.tshirt == b.tshirt &&
           a.hasArm == b.hasArm && std::memcmp(&a.size, &b.size, sizeof a.size) == 0 &&
           std::memcmp(&a.colour, &b.colour, sizeof a.colour) == 0 &&
           std::memcmp(&a.transparency, &b.transparency, sizeof a.transparency) == 0 &&
           std::memcmp(&a.armAngle, &b.armAngle, sizeof a.armAngle) == 0 && std::memcmp(&a.hp, &b.hp, sizeof a.hp) == 0;
}

// Whether x lies between the two ends, give or take rounding; only checked
// for ends of a size whose difference cannot overflow.
bool between(double x, double from, double to) {
    if (!(std::abs(from) < 1e300 && std::abs(to) < 1e300)) return true;
    const double slack = 1e-9 * std::max({1.0, std::abs(from), std::abs(to)});
    return x >= std::min(from, to) - slack && x <= std::max(from, to) + slack;
}

void checkFrame(const SnapshotState& state, const std::vector<DrawPart>& frame) {
    const Snap& shown = state.snaps.size() >= 2 && state.renderTime > state.snaps[0].time ? state.snaps[1] : state.snaps[0];
    check(frame.size() == shown.parts.size(), "the frame shows one snap's parts");
    for (std::size_t i = 0; i < frame.size(); ++i) {
        check(sameUnblended(frame[i], shown.parts[i]), "only positions and turns are blended");
        if (&shown == &state.snaps[0] || frame[i].id == 0) continue;
        for (const DrawPart& older : state.snaps[0].parts) {
            if (older.id != frame[i].id) continue;
            const zan::Vec3 &p = frame[i].position, &from = older.position, &to = shown.parts[i].position;
            check(between(p.x, from.x, to.x) && between(p.y, from.y, to.y) && between(p.z, from.z, to.z),
                  "a blended position lies between the two snaps'");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Json input;
    if (!readInputJson(data, size, input)) return 0;
    const Json::Array frames = input.isArray() ? input.array() : Json::Array{input};

    SnapshotState state;
    zan::LightingParams lighting;
    std::vector<DrawPart> frameParts;
    double now = 0;
    for (const Json& frame : frames) {
        double gap = 1.0 / 60;
        const Json* message = &frame;
        if (frame.array().size() == 2 && frame.array()[0].isNumber()) {
            const double seconds = frame.array()[0].num();
            gap = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 10.0) : 0;
            message = &frame.array()[1];
        }
        now += gap;

        const std::size_t snapsBefore = state.snaps.size();
        const double newestBefore = snapsBefore ? state.snaps.back().time : 0;
        const bool buffered = applySnapshot(*message, now, state, lighting);
        checkBuffer(state);
        if (buffered) {
            check(state.snaps.back().parts.size() == state.partMap.parts().size(),
                  "an accepted snapshot is buffered with the whole part map");
        } else {
            check(state.snaps.size() == snapsBefore && state.snaps.back().time == newestBefore,
                  "a snapshot not accepted leaves the buffer alone");
        }

        const double renderBefore = state.renderTime;
        interpolateFrame(state, now, std::min(gap, 0.1), frameParts);
        checkBuffer(state);
        check(!(state.renderTime < renderBefore), "the render time never runs backwards on its own");
        checkFrame(state, frameParts);
    }
    return 0;
}

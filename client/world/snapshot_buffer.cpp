#include "client/world/snapshot_buffer.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using zan::Json;

// The server time of a message; a missing time, or one that is no finite
// number, reads as the arrival time. (A NaN or infinite time would poison the
// clock offset and stop every later snapshot from being buffered.)
double snapshotTime(const Json& message, double now) {
    const double time = message.at("time").num(now);
    return std::isfinite(time) ? time : now;
}

// Starts the buffer afresh from a snapshot at server time `time`.
void resetClock(SnapshotState& state, double time, double now) {
    state.snaps.clear();
    state.clockOffset = now - time;
    state.renderTime = time - 0.1;
}

// Decides whether a snapshot at server time `time` is buffered, and moves the
// clock offset: a snapshot that arrives sooner than the estimate lowers it to
// its own delay at once, a later one raises it by at most 1% of the server
// time passed, and one more than 0.5 s late starts the buffer afresh.
bool advanceClock(SnapshotState& state, double time, double now) {
    if (state.snaps.empty()) {
        resetClock(state, time, now);
        return true;
    }
    const double lastTime = state.snaps.back().time;
    if (time <= lastTime) return false;
    const double delay = now - time;
    if (delay - state.clockOffset > 0.5)
        resetClock(state, time, now);
    else
        state.clockOffset = std::min(state.clockOffset + 0.01 * (time - lastTime), delay);
    return true;
}

// The snap shares the map's parts: a part changes by being replaced.
Snap snapOf(const PartMap& partMap, double time) {
    std::vector<SharedPart> parts;
    parts.reserve(partMap.parts().size());
    for (const auto& [id, part] : partMap.parts()) parts.push_back(part);
    return Snap{time, SnapParts(std::move(parts))};
}

// The record for `part`: `held` when that is the same part, else a new one.
SharedPart recordOf(DrawPart&& part, const SharedPart* held) {
    if (held && samePart(**held, part)) return *held;
    return std::make_shared<const DrawPart>(std::move(part));
}

}  // namespace

void PartMap::upsert(DrawPart part) {
    // Servers list parts by ascending id: a part after the last one needs no search.
    const bool last = parts_.empty() || parts_.rbegin()->first < part.id;
    const auto found = last ? parts_.end() : parts_.find(part.id);
    const std::size_t replaced = found == parts_.end() ? 0 : partFootprint(*found->second);
    const std::size_t added = partFootprint(part);
    if (bytes_ - replaced + added > partBudgetBytes) return;
    bytes_ = bytes_ - replaced + added;
    const std::uint32_t id = part.id;
    if (found != parts_.end()) {
        found->second = recordOf(std::move(part), &found->second);
        return;
    }
    SharedPart record = recordOf(std::move(part), clearedRecord(id));
    parts_.emplace_hint(parts_.end(), id, std::move(record));  // right at once for the last
}

void PartMap::erase(std::uint32_t id) {
    const auto found = parts_.find(id);
    if (found == parts_.end()) return;
    bytes_ -= partFootprint(*found->second);
    parts_.erase(found);
}

void PartMap::clear() {
    cleared_.clear();
    cleared_.reserve(parts_.size());
    for (auto& [id, part] : parts_) cleared_.emplace_back(id, std::move(part));
    clearedAt_ = 0;
    parts_.clear();
    bytes_ = 0;
}

const SharedPart* PartMap::clearedRecord(std::uint32_t id) {
    // A few steps forward, else a search (ids out of order would make a
    // longer walk cost as much as the list is long).
    std::size_t& at = clearedAt_;
    const std::size_t stop = std::min(cleared_.size(), at + 4);
    while (at < stop && cleared_[at].first < id) ++at;
    if (at == cleared_.size() || cleared_[at].first != id) {
        const auto found = std::lower_bound(cleared_.begin(), cleared_.end(), id,
                                            [](const auto& entry, std::uint32_t key) { return entry.first < key; });
        at = static_cast<std::size_t>(found - cleared_.begin());
    }
    return at < cleared_.size() && cleared_[at].first == id ? &cleared_[at].second : nullptr;
}

bool applySnapshot(const Json& message, double now, SnapshotState& state, zan::LightingParams& lighting) {
    return applySnapshot(message, parseSnapshot(message), now, state, lighting);
}

bool applySnapshot(const Json& message, std::vector<DrawPart> parts, double now, SnapshotState& state,
                   zan::LightingParams& lighting) {
    const double time = snapshotTime(message, now);
    if (message.object().contains("lighting")) lighting = zan::LightingParams::fromJson(message.at("lighting"));
    if (message.at("full").boolean(false)) state.partMap.clear();
    for (DrawPart& part : parts) state.partMap.upsert(std::move(part));
    for (const Json& id : message.at("gone").array()) state.partMap.erase(readPartId(id));

    if (!advanceClock(state, time, now)) return false;
    state.snaps.push_back(snapOf(state.partMap, time));
    if (state.snaps.size() > maxSnaps) state.snaps.pop_front();
    return true;
}

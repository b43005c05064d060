#pragma once
// The snapshot step: what each "snapshot" message does to the part map, the
// lighting, the clock offset and the buffer of recent snaps.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <utility>
#include <vector>

#include "client/world/lighting.h"
#include "client/world/snapshot.h"
#include "core/json.h"

// The current state of every part by id. Parts without an id share the key 0.
// The map keeps within partBudgetBytes: a part that would take it over is
// ignored, and the part map stays as it was.
class PartMap {
public:
    // Inserts the part under its id or replaces the one there. A part the
    // same as the one there keeps that record, which the buffered snaps
    // share then.
    void upsert(DrawPart part);
    // An id that is not in the map does nothing.
    void erase(std::uint32_t id);
    // Empties the map. Until the next clear, parts upserted that are the
    // same as the ones it held keep their records.
    void clear();

    const std::map<std::uint32_t, SharedPart>& parts() const { return parts_; }
    // The partFootprint of all parts held.
    std::size_t bytes() const { return bytes_; }

private:
    // The record held before the last clear under the id, if any.
    const SharedPart* clearedRecord(std::uint32_t id);

    std::map<std::uint32_t, SharedPart> parts_;
    std::size_t bytes_ = 0;
    // The parts held before the last clear in ascending id order, and where
    // the last look there ended: parts come in ascending id order, so the
    // next one is usually a step or two further on.
    std::vector<std::pair<std::uint32_t, SharedPart>> cleared_;
    std::size_t clearedAt_ = 0;
};

// The snapshot buffer holds at most this many snaps.
constexpr std::size_t maxSnaps = 16;

// Everything the snapshots build up over one session, lighting aside.
struct SnapshotState {
    PartMap partMap;
    std::deque<Snap> snaps;  // oldest first, strictly increasing times
    double clockOffset = 0;  // estimate of session clock minus server time, seconds
    double renderTime = -1;  // the server time shown in this frame
    // The snap whose parts the frame part list holds, and that list's
    // storage: the parts it shares with the snap shown next need not be
    // copied again, only the members that blending moved.
    SnapParts::Shared frameSource;
    const DrawPart* frameStorage = nullptr;
};

// Applies one "snapshot" message received at session clock `now`: lighting,
// part upserts and removals, clock offset and buffer. True when the snapshot
// was buffered, which the caller counts; a snapshot not later than the newest
// buffered one still changes the part map and the lighting.
bool applySnapshot(const zan::Json& message, double now, SnapshotState& state, zan::LightingParams& lighting);
// The same with the message's parts read already (parseSnapshot of the
// message, or readSnapshotParts of its text).
bool applySnapshot(const zan::Json& message, std::vector<DrawPart> parts, double now, SnapshotState& state,
                   zan::LightingParams& lighting);

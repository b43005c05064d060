#pragma once
// The frame's view of the world: a moment slightly behind the server clock,
// blended between the two buffered snaps around it.
#include <vector>

#include "client/world/snapshot.h"
#include "client/world/snapshot_buffer.h"

// Once per frame, with the session clock `now` and the frame step dt: moves
// the render time towards 0.1 s behind the server clock, drops snaps it has
// passed, and fills `frameParts` with the parts at the render time. With an
// empty buffer nothing changes. `frameParts` is the list this state filled
// the frame before (the session keeps one for the whole session), read but
// not changed since: a part it holds already is not copied again, only what
// blending moves is written.
void interpolateFrame(SnapshotState& state, double now, double dt, std::vector<DrawPart>& frameParts);

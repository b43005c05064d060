#pragma once
// Messages shaped like the game's own, for the benchmarks: a world snapshot
// of 5,000 parts, a replicated GUI tree of 2,000 nodes and a movement input.
// Each is the same on every call (fixed random seeds).
#include "core/json.h"

namespace zanbench {

zan::Json snapshotMessage();
zan::Json guiMessage();
zan::Json inputMessage();

}  // namespace zanbench

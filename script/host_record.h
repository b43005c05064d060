#pragma once
// The script host's own state, reachable from every binding through the
// Luau state's callback block.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/data_model.h"
#include "core/json.h"
#include "core/signal.h"
#include "script/luau_api.h"
#include "script/outside_memory.h"
#include "script/script_budget.h"
#include "script/script_host.h"
#include "script/script_services.h"

namespace zan {

// How far a run has got since its thread last yielded itself, and how its
// error reads.
struct RunSoFar {
    // Its running time by the clock, which its deadline counts, and the part
    // of it that was its own script's (not listeners of other scripts that
    // it fired), which is what its script pays for.
    ScriptBudget::Clock::duration ran{};
    ScriptBudget::Clock::duration ownRan{};
    // How its error reads when the error value has no text: the first run
    // of a chunk says "error", every other thread "?".
    const char* errorFallback = "?";
};

// A script thread waiting for its turn: for the script clock (a sleeper,
// or a delayed task that has not run yet), for a later frame (a turn that
// could not start in its own, `waitsToStart`), or to go on with a run the
// frame's end paused. The registry reference keeps the thread alive until
// it is resumed.
struct Turn {
    int ref = 0;
    // Due once the clock reaches it; for a turn that waits for a later
    // frame, the clock when it began to wait.
    double wakeTime = 0;
    std::shared_ptr<ScriptAccount> script;
    RunSoFar run{};
    bool waitsToStart = false;
    // When it joined the host's turns, among all of them: of two turns alike
    // otherwise, the earlier goes first.
    std::uint64_t order = 0;
};

struct ListenerFunction;

// One running tween: what it animates, how, and how far it has got.
struct TweenState {
    std::weak_ptr<Instance> tween;  // the Tween instance; the state does not keep it alive
    std::shared_ptr<Instance> target;
    std::vector<std::pair<std::string, Value>> goals;  // in the order the goals table was read
    std::vector<Value> startValues;                    // one per goal, taken by Play
    double time = 0;                                   // one pass, at least 0
    double delay = 0;
    double elapsed = 0;    // played since the last Play
    double steppedAt = 0;  // the host's clock that elapsed counts up to
    std::string easingStyle = "Quad";
    std::string easingDirection = "Out";
    int repeatCount = 0;  // extra passes; negative repeats forever
    bool reverses = false;
    bool playing = false;
    // Where the goals that switch rather than move (texts, booleans,
    // references, mixed types) were last written: nowhere since Play, then
    // at their start values until alpha reaches 1, then at their goals. They
    // are written only when this changes, so that a large text is not
    // copied at every step.
    enum class Switched { nowhere, start, goal };
    Switched switched = Switched::nowhere;
    // The first walk over the tweens that steps it: a tween made during a
    // walk starts at the next.
    std::uint64_t firstWalk = 0;
    // The script that made it, which its steps are charged to.
    std::shared_ptr<ScriptAccount> owner;
    // What the state keeps counts in the budget while it lives: its entry
    // in the tween map, the easing names and the goals; and the start values
    // Play took.
    BudgetCharge charge;
    BudgetCharge startCharge;
};

struct ScriptHost::Impl {
    DataModel* model = nullptr;
    ScriptServices services;
    lua_State* state = nullptr;
    double clock = 0;
    std::vector<Turn> sleepers;
    // Turns that could not start in their frame, by script, each script's in
    // the order they came: a script's turns wait while its frame's script
    // time is used up, while it owes time, or while another script's run is
    // paused. At most the budget's waitingTurnLimit of one script. Only the
    // turns that can go on are looked at, so a script's backlog costs
    // nothing while it owes time.
    std::unordered_map<const ScriptAccount*, std::deque<Turn>> waitingTurns;
    // Turns that have joined the sleepers or the waiting turns so far.
    std::uint64_t turnsAdded = 0;
    // The run the frame's end paused, if any: until it yields, finishes or
    // fails, no other script code runs, and it goes on first in the next tick.
    std::optional<Turn> pausedRun;
    std::map<const Instance*, TweenState> tweens;
    // Where each of the two walks over the tweens (TweenOwners) stopped when
    // a frame's script time ran out: its next goes on from the first tween
    // at or after it. Null when its last walk went round.
    std::array<const Instance*, 2> tweenCursors{};
    // Walks over the tweens begun so far.
    std::uint64_t tweenWalks = 0;
    Signal heartbeat;
    Signal gamePassPurchaseFinished;
    Signal productPurchaseFinished;
    // Lives exactly as long as the host's state may be used: listeners that
    // outlive the host (in signals of the tree) find it expired and do nothing.
    std::shared_ptr<lua_State*> alive;
    // Registry reference of the table of idle listener threads, keyed
    // (weakly) by the environment whose listeners they run.
    int idleListenerThreads = 0;
    // Connected functions of instances destroyed since the last tick, whose
    // registry references the next tick releases.
    std::vector<std::weak_ptr<ListenerFunction>> releaseAtTick;
    // The in-memory data store, keyed by store name, "/" and key; used when
    // services.api is null. Its values count against the memory budget.
    std::map<std::string, Json> store;
    // Memory, running time and nesting of the scripts.
    ScriptBudget budget;
    // The instances scripts made or changed, whose bytes count in the budget.
    MeasuredInstances measuredInstances;
    // Instance::freedCount when they were last swept for freed ones: until
    // it grows, none of them can have been freed.
    std::uint64_t freedAtSweep = 0;
};

// Appends a turn to the sleepers or to its script's waiting turns; its
// bytes count in the memory budget until takeTurn.
template <class List>
void addTurn(ScriptHost::Impl& host, List& list, Turn turn) {
    turn.order = host.turnsAdded++;
    list.push_back(std::move(turn));
    host.budget.memoryUsed += sizeof(Turn);
}

// A turn taken off the host's lists for good: its bytes are free again.
inline void takeTurn(ScriptBudget& budget) { budget.memoryUsed -= sizeof(Turn); }

// The record of the host that owns the state (any thread of it).
inline ScriptHost::Impl& hostOf(lua_State* L) {
    return *static_cast<ScriptHost::Impl*>(lua_callbacks(L)->userdata);
}

}  // namespace zan

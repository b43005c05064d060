#pragma once
// The script host's own state, reachable from every binding through the
// Luau state's callback block.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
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

// One thread waiting for the script clock. The registry reference keeps the
// thread alive until it is resumed; the thread is due once the clock reaches
// wakeTime. A thread that the end of a frame's script time stopped carries
// the running time it had taken, which its next resume goes on counting.
struct Sleeper {
    int ref = 0;
    double wakeTime = 0;
    ScriptBudget::Clock::duration ran{};
    // How its error reads when the error value has no text: a chunk's first
    // run, put off by the frame's end, keeps its own.
    const char* errorFallback = "?";
};

// Appends a waiting turn to one of the host's lists (sleepers, deferred
// turns); its bytes count in the memory budget until takeTurn.
inline void addTurn(ScriptBudget& budget, std::vector<Sleeper>& list, const Sleeper& turn) {
    list.push_back(turn);
    budget.memoryUsed += sizeof(Sleeper);
}

// A turn taken off the host's lists for good: its bytes are free again.
inline void takeTurn(ScriptBudget& budget) { budget.memoryUsed -= sizeof(Sleeper); }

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
    std::vector<Sleeper> sleepers;
    // Threads that did not get (all of) their turn in a frame's script time,
    // in the order they had it: they go on in the next tick, after the
    // sleepers that were due before it. At most the budget's
    // waitingTurnLimit that have not started yet.
    std::vector<Sleeper> deferredTurns;
    std::map<const Instance*, TweenState> tweens;
    // Where the stepping of tweens stopped when a frame's script time ran
    // out: the next tick goes on from the first tween at or after it. Null
    // when the last walk went round.
    const Instance* tweenCursor = nullptr;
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

// The record of the host that owns the state (any thread of it).
inline ScriptHost::Impl& hostOf(lua_State* L) {
    return *static_cast<ScriptHost::Impl*>(lua_callbacks(L)->userdata);
}

}  // namespace zan

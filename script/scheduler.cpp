#include "script/scheduler.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace zan {

namespace {

// The shortest delay of task.delay, so that even a delay of 0 runs at a later tick.
constexpr double kMinimumDelay = 1e-9;

}  // namespace

AnchoredThread newAnchoredThread(lua_State* main) {
    const HostAllocations granted(hostOf(main).budget);
    lua_State* thread = lua_newthread(main);
    const int ref = lua_ref(main, -1);
    lua_pop(main, 1);
    luaL_sandboxthread(thread);
    return {thread, ref};
}

void releaseThread(ScriptHost::Impl& host, int ref, int status) {
    lua_State* main = host.state;
    if (status == LUA_OK) {
        // A finished thread keeps what it returned on its stack, which would
        // make it read as suspended and let a resume call the first value.
        lua_getref(main, ref);
        if (lua_State* thread = lua_tothread(main, -1); thread && lua_costatus(main, thread) != LUA_CONOR)
            lua_settop(thread, 0);
        lua_pop(main, 1);
    }
    lua_unref(main, ref);
    // What the thread left may fill the budget: collected now, on the
    // frame's time, rather than in the next thread's.
    collectWhenNearlyFull(main);
}

bool roomForThread(ScriptHost::Impl& host) {
    collectWhenNearlyFull(host.state);
    return host.budget.fits(kThreadBytes);
}

bool mustWait(ScriptHost::Impl& host, const ScriptAccount& script, ScriptBudget::Clock::time_point now) {
    return host.pausedRun || script.owed > ScriptBudget::Clock::duration::zero() || host.budget.frameUsedUp(now);
}

bool dropTurn(ScriptHost::Impl& host, ScriptAccount& script) {
    // A turn inside a run is part of that run and starts at once.
    if (host.budget.nestedResumes > 0 || script.waitingTurns < host.budget.waitingTurnLimit ||
        !mustWait(host, script))
        return false;
    reportDroppedTurn(host, script, kTurnsDroppedMessage);
    return true;
}

void reportDroppedTurn(ScriptHost::Impl& host, ScriptAccount& script, const char* message) {
    if (std::exchange(script.droppedThisFrame, true) || !host.services.output) return;
    host.services.output(std::string("Script error: ") + message);
}

void reportScriptError(ScriptHost::Impl& host, lua_State* thread, const char* fallback) {
    if (!host.services.output) return;
    // Turning a number into text allocates on a thread that is not running.
    const HostAllocations granted(host.budget);
    const char* message = lua_tostring(thread, -1);
    host.services.output(std::string("Script error: ") + (message ? message : fallback));
}

namespace {

using Clock = ScriptBudget::Clock;

// Pushes one of the budget's own texts on a thread that is not running.
void pushRefusal(ScriptBudget& budget, lua_State* thread, const char* message) {
    const HostAllocations granted(budget);
    lua_pushstring(thread, message);
}

// Native stack taken since the outermost resume began (stacks grow down).
std::size_t nestedStackBytes(const ScriptBudget& budget) {
    const char* here = static_cast<const char*>(__builtin_frame_address(0));
    return budget.stackBase > here ? static_cast<std::size_t>(budget.stackBase - here) : 0;
}

// A turn of the thread with a registry reference of its own, which keeps
// it alive until the turn is taken.
Turn anchoredTurn(ScriptHost::Impl& host, lua_State* thread, ScriptAccount& script, const RunSoFar& soFar) {
    const HostAllocations granted(host.budget);
    lua_checkstack(thread, 1);
    lua_pushthread(thread);
    const int ref = lua_ref(thread, -1);
    lua_pop(thread, 1);
    return {ref, host.clock, script.shared_from_this(), soFar};
}

// Puts a turn that could not start now after the script's other waiting turns.
void waitForLaterFrame(ScriptHost::Impl& host, lua_State* thread, ScriptAccount& script, const RunSoFar& soFar) {
    Turn turn = anchoredTurn(host, thread, script, soFar);
    turn.waitsToStart = true;
    ++script.waitingTurns;
    addTurn(host, host.waitingTurns[&script], std::move(turn));
}

// The resume proper: the thread runs with the rest of its time budget
// (within the outer run's, when nested), its time charged to its script.
int runThread(ScriptHost::Impl& host, lua_State* thread, lua_State* from, int nargs, ScriptAccount& script,
              const RunSoFar& soFar, Clock::time_point now) {
    ScriptBudget& budget = host.budget;
    const bool nested = budget.nestedResumes > 0;
    const Clock::time_point outerDeadline = budget.deadline;
    const bool outerTimedOut = budget.timedOut;
    lua_State* const outerRunning = budget.running;
    ScriptAccount* const outerScript = chargeTo(budget, &script, now);
    const Clock::duration spentBefore = script.spent;
    if (!nested) budget.stackBase = static_cast<const char*>(__builtin_frame_address(0));
    budget.deadline = std::min(outerDeadline, now + (budget.timeLimit - soFar.ran));
    budget.timedOut = false;
    budget.running = thread;
    budget.preempted = false;
    ++budget.nestedResumes;
    const int status = lua_resume(thread, from, nargs);
    --budget.nestedResumes;
    const Clock::time_point end = Clock::now();
    chargeTo(budget, outerScript, end);
    const bool preempted = std::exchange(budget.preempted, false);
    budget.deadline = outerDeadline;
    budget.timedOut = outerTimedOut;
    budget.running = outerRunning;
    if (!nested) budget.stackBase = nullptr;
    const RunSoFar run{soFar.ran + (end - now), soFar.ownRan + (script.spent - spentBefore), soFar.errorFallback};
    if (preempted) {
        host.pausedRun = anchoredTurn(host, thread, script, run);
    } else if (!nested || outerScript != &script) {
        // The run has ended: what it took past a frame's script time is
        // owed, paid back from now on.
        if (run.ownRan > budget.frameBudget()) {
            script.owed += run.ownRan - budget.frameBudget();
            script.owedSince = end;
        }
    }
    return status;
}

}  // namespace

int resumeBudgeted(lua_State* thread, lua_State* from, int nargs, ScriptAccount& script, const RunSoFar& soFar) {
    ScriptHost::Impl& host = hostOf(thread);
    ScriptBudget& budget = host.budget;
    // A collection before the thread starts counts in its time and the frame's.
    const Clock::time_point now = Clock::now();
    const FrameWork timed(budget, now);
    collectWhenNearlyFull(thread);
    const bool nested = budget.nestedResumes > 0;
    if (budget.nestedResumes >= kMaxNestedResumes || (nested && nestedStackBytes(budget) > kMaxNestedStackBytes)) {
        pushRefusal(budget, thread, kNestingMessage);
        return LUA_ERRRUN;
    }
    if (nested && (budget.timedOut || now >= budget.deadline)) {
        pushRefusal(budget, thread, kTimeoutMessage);
        return LUA_ERRRUN;
    }
    if (!nested && mustWait(host, script, now)) {
        waitForLaterFrame(host, thread, script, soFar);
        return LUA_YIELD;
    }
    // A collection above counts in the thread's time.
    return runThread(host, thread, from, nargs, script, soFar, now);
}

void startThread(lua_State* caller, int function, double delay) {
    ScriptHost::Impl& host = hostOf(caller);
    if (delay <= 0) checkNesting(caller);
    if (!roomForThread(host)) {
        // Luau's own text, fixed in its string table: pushing it allocates nothing.
        lua_pushstring(caller, kOutOfMemoryMessage);
        lua_error(caller);
    }
    const int values = lua_gettop(caller) - function + 1;
    auto [thread, ref] = newAnchoredThread(host.state);
    {
        const HostAllocations granted(host.budget);
        if (!lua_checkstack(thread, values)) {
            lua_unref(host.state, ref);
            luaL_errorL(caller, "too many arguments");
        }
        lua_xmove(caller, thread, values);
    }
    const std::shared_ptr<ScriptAccount> script = runningScript(host.budget);
    if (delay > 0) {
        addTurn(host, host.sleepers, {ref, host.clock + delay, script});
        return;
    }
    const int status = resumeBudgeted(thread, caller, values - 1, *script);
    if (status != LUA_OK && status != LUA_YIELD) reportScriptError(host, thread, "?");
    releaseThread(host, ref, status);
}

namespace {

// Resumes one turn, then lets go of it; a paused run goes on at once,
// whatever the frame.
void resumeTurn(ScriptHost::Impl& host, const Turn& turn, bool pausedRun) {
    lua_State* main = host.state;
    lua_getref(main, turn.ref);
    lua_State* thread = lua_tothread(main, -1);
    lua_pop(main, 1);
    if (turn.waitsToStart) --turn.script->waitingTurns;
    // Only a suspended thread can go on; one that a script has since
    // resumed to its end itself is let go.
    int status = LUA_OK;
    if (thread && lua_costatus(main, thread) == LUA_COSUS) {
        // A waiting thread gets no values; a thread that has not run yet
        // (a delayed task, a turn that waited to start) gets the arguments
        // stored above its function.
        const int nargs = lua_status(thread) == LUA_YIELD ? 0 : lua_gettop(thread) - 1;
        if (pausedRun) {
            const FrameWork timed(host.budget);
            status = runThread(host, thread, nullptr, nargs, *turn.script, turn.run, Clock::now());
        } else {
            status = resumeBudgeted(thread, nullptr, nargs, *turn.script, turn.run);
        }
        if (status != LUA_OK && status != LUA_YIELD) reportScriptError(host, thread, turn.run.errorFallback);
    }
    takeTurn(host.budget);
    releaseThread(host, turn.ref, status);
}

// Where a script's turns go among the others': those of scripts that took
// a good part of the last frame go last, the least first.
Clock::duration placeOf(const ScriptBudget& budget, const ScriptAccount& script) {
    return budget.tookItsShare(script) ? script.lastFrame : Clock::duration::zero();
}

// Which of two ready turns goes first: by their scripts' places, then the
// turns that have waited (since their wake time or since they began to
// wait to start) before those due now, the longest waiting first, and of
// two alike the one that joined the host's turns first.
struct ReadyTurn {
    Clock::duration place;
    bool dueNow;
    double since;
    std::uint64_t order;

    ReadyTurn(const ScriptBudget& budget, const Turn& turn, bool due)
        : place(placeOf(budget, *turn.script)), dueNow(due), since(due ? 0 : turn.wakeTime), order(turn.order) {}

    bool operator<(const ReadyTurn& other) const {
        return std::tie(place, dueNow, since, order) < std::tie(other.place, other.dueNow, other.since, other.order);
    }
};

// Sleepers that have become due, taken off the host's sleepers in order,
// with a cursor for the merge in wakeDueThreads.
struct DueSleepers {
    std::vector<Turn> turns;
    std::size_t next = 0;
    bool dueNow = false;

    const Turn* front() const { return next < turns.size() ? &turns[next] : nullptr; }
};

bool owes(const ScriptAccount& script) { return script.owed > Clock::duration::zero(); }

}  // namespace

bool goOnWithPausedRun(ScriptHost::Impl& host) {
    if (!host.pausedRun) return true;
    // Paused in this frame (before its tick), it would pause again at once.
    if (host.budget.frameUsedUp()) return false;
    const Turn turn = std::move(*host.pausedRun);
    host.pausedRun.reset();
    resumeTurn(host, turn, true);
    return !host.pausedRun;
}

void wakeDueThreads(ScriptHost::Impl& host, double previousClock) {
    ScriptBudget& budget = host.budget;
    // The sleepers not due yet stay, in order, where they are; those due by
    // the last tick's clock, which had no time for them (or which they began
    // to wait in), have waited; the others are due now.
    DueSleepers waited;
    DueSleepers dueNow;
    dueNow.dueNow = true;
    auto kept = host.sleepers.begin();
    for (auto sleeper = host.sleepers.begin(); sleeper != host.sleepers.end(); ++sleeper) {
        if (host.clock < sleeper->wakeTime) {
            if (kept != sleeper) *kept = std::move(*sleeper);
            ++kept;
        } else {
            (sleeper->wakeTime <= previousClock ? waited : dueNow).turns.push_back(std::move(*sleeper));
        }
    }
    host.sleepers.erase(kept, host.sleepers.end());
    for (DueSleepers* group : {&waited, &dueNow}) {
        std::sort(group->turns.begin(), group->turns.end(), [&budget, group](const Turn& a, const Turn& b) {
            return ReadyTurn(budget, a, group->dueNow) < ReadyTurn(budget, b, group->dueNow);
        });
    }

    // One turn at a time, the first by ReadyTurn among the fronts of the two
    // groups of sleepers and of each script's waiting turns, while the frame
    // lasts. The turns of a script that owes time keep waiting: its waiting
    // turns are not looked at, its sleepers wait where they were.
    std::vector<std::deque<Turn>*> queues;
    for (auto& [script, queue] : host.waitingTurns) {
        if (!owes(*script)) queues.push_back(&queue);
    }
    std::vector<Turn> sleepersLeft;
    while (!host.pausedRun && !budget.frameUsedUp()) {
        std::optional<ReadyTurn> best;
        DueSleepers* fromSleepers = nullptr;
        std::deque<Turn>* fromQueue = nullptr;
        for (DueSleepers* group : {&waited, &dueNow}) {
            while (group->front() && owes(*group->front()->script))
                sleepersLeft.push_back(std::move(group->turns[group->next++]));
            if (!group->front()) continue;
            if (const ReadyTurn key(budget, *group->front(), group->dueNow); !best || key < *best) {
                best = key;
                fromSleepers = group;
                fromQueue = nullptr;
            }
        }
        for (std::deque<Turn>* queue : queues) {
            if (queue->empty() || owes(*queue->front().script)) continue;
            if (const ReadyTurn key(budget, queue->front(), false); !best || key < *best) {
                best = key;
                fromSleepers = nullptr;
                fromQueue = queue;
            }
        }
        if (!best) break;
        Turn turn;
        if (fromQueue) {
            turn = std::move(fromQueue->front());
            fromQueue->pop_front();
        } else {
            turn = std::move(fromSleepers->turns[fromSleepers->next++]);
        }
        resumeTurn(host, turn, false);
    }

    // What the frame had no time for, and the sleepers of scripts that owe
    // time, wait at the front of the sleepers, in the order they had there.
    for (DueSleepers* group : {&waited, &dueNow}) {
        std::move(group->turns.begin() + static_cast<std::ptrdiff_t>(group->next), group->turns.end(),
                  std::back_inserter(sleepersLeft));
    }
    std::sort(sleepersLeft.begin(), sleepersLeft.end(),
              [](const Turn& a, const Turn& b) { return a.order < b.order; });
    host.sleepers.insert(host.sleepers.begin(), std::make_move_iterator(sleepersLeft.begin()),
                         std::make_move_iterator(sleepersLeft.end()));
    std::erase_if(host.waitingTurns, [](const auto& entry) { return entry.second.empty(); });
}

int taskSpawn(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    startThread(L, 1, 0);
    return 0;
}

int taskDelay(lua_State* L) {
    const double seconds = luaL_checknumber(L, 1);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    startThread(L, 2, std::max(seconds, kMinimumDelay));
    return 0;
}

int taskWait(lua_State* L) {
    const double seconds = luaL_optnumber(L, 1, 0);
    if (L == lua_mainthread(L)) luaL_errorL(L, "task.wait must be called from a script thread");
    // Checked before the sleeper is added: a yield that cannot happen would
    // leave a sleeper for a thread that never waited.
    if (!lua_isyieldable(L)) luaL_errorL(L, "attempt to yield across metamethod/C-call boundary");
    ScriptHost::Impl& host = hostOf(L);
    lua_pushthread(L);
    const int ref = lua_ref(L, -1);
    lua_pop(L, 1);
    addTurn(host, host.sleepers, {ref, host.clock + std::max(seconds, 0.0), runningScript(host.budget)});
    return lua_yield(L, 0);
}

}  // namespace zan

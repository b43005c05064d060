#include "script/scheduler.h"

#include <algorithm>
#include <string>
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

bool dropTurn(ScriptHost::Impl& host) {
    if (host.deferredTurns.size() < host.budget.waitingTurnLimit || !host.budget.frameUsedUp()) return false;
    reportDroppedTurn(host, kTurnsDroppedMessage);
    return true;
}

void reportDroppedTurn(ScriptHost::Impl& host, const char* message) {
    if (std::exchange(host.budget.droppedThisFrame, true) || !host.services.output) return;
    host.services.output(std::string("Script error: ") + message);
}

void reportScriptError(ScriptHost::Impl& host, lua_State* thread, const char* fallback) {
    if (!host.services.output) return;
    // Turning a number into text allocates on a thread that is not running.
    const HostAllocations granted(host.budget);
    const char* message = lua_tostring(thread, -1);
    host.services.output(std::string("Script error: ") + (message ? message : fallback));
}

void keepErrorFallback(ScriptHost::Impl& host, lua_State* thread, const char* fallback) {
    if (host.deferredTurns.empty()) return;
    Sleeper& last = host.deferredTurns.back();
    lua_getref(host.state, last.ref);
    if (lua_tothread(host.state, -1) == thread) last.errorFallback = fallback;
    lua_pop(host.state, 1);
}

void startThread(lua_State* caller, int function, double delay) {
    ScriptHost::Impl& host = hostOf(caller);
    if (delay <= 0) {
        checkNesting(caller);
        if (dropTurn(host)) {
            lua_settop(caller, function - 1);
            return;
        }
    }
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
    if (delay > 0) {
        addTurn(host.budget, host.sleepers, {ref, host.clock + delay});
        return;
    }
    const int status = resumeBudgeted(thread, caller, values - 1);
    if (status != LUA_OK && status != LUA_YIELD) reportScriptError(host, thread, "?");
    releaseThread(host, ref, status);
}

namespace {

// Resumes one waiting turn, then lets go of it.
void resumeTurn(ScriptHost::Impl& host, const Sleeper& turn) {
    lua_State* main = host.state;
    lua_getref(main, turn.ref);
    lua_State* thread = lua_tothread(main, -1);
    lua_pop(main, 1);
    // Only a suspended thread can go on; one that a script has since
    // resumed to its end itself is let go.
    int status = LUA_OK;
    if (thread && lua_costatus(main, thread) == LUA_COSUS) {
        // A waiting thread gets no values; a delayed task that has not run
        // yet gets the arguments stored above its function.
        const int nargs = lua_status(thread) == LUA_YIELD ? 0 : lua_gettop(thread) - 1;
        status = resumeBudgeted(thread, nullptr, nargs, turn.ran);
        if (status == LUA_YIELD) keepErrorFallback(host, thread, turn.errorFallback);
        else if (status != LUA_OK) reportScriptError(host, thread, turn.errorFallback);
    }
    takeTurn(host.budget);
    releaseThread(host, turn.ref, status);
}

// Resumes the turns in order while the frame's script time lasts; returns
// those it did not come to.
std::vector<Sleeper> resumeTurns(ScriptHost::Impl& host, std::vector<Sleeper> turns) {
    for (auto next = turns.begin(); next != turns.end(); ++next) {
        if (host.budget.frameUsedUp()) return {next, turns.end()};
        resumeTurn(host, *next);
    }
    return {};
}

// Resumes the turns like resumeTurns, for a quarter of a frame at least
// even when the frame's script time is used up.
std::vector<Sleeper> resumeWithShare(ScriptHost::Impl& host, std::vector<Sleeper> turns) {
    ScriptBudget& budget = host.budget;
    const ScriptBudget::Clock::time_point frameDeadline = budget.frameDeadline;
    if (!turns.empty() && budget.frameUsedUp())
        budget.frameDeadline = ScriptBudget::Clock::now() + budget.frameBudget() / 4;
    turns = resumeTurns(host, std::move(turns));
    budget.frameDeadline = frameDeadline;
    return turns;
}

}  // namespace

void wakeDueThreads(ScriptHost::Impl& host, double previousClock) {
    // Overdue: due by the clock of the last tick, which had no time left
    // for them (or which they began to wait in). They go first, then the
    // threads the frame's end stopped and the turns that had to wait, in the
    // order they came; each of the two gets a quarter of a frame even when
    // the frame is used up, so that neither keeps the other waiting more
    // than about two frames. Then the threads due now.
    std::vector<Sleeper> overdue;
    std::vector<Sleeper> due;
    std::vector<Sleeper> later;
    for (const Sleeper& sleeper : host.sleepers) {
        if (host.clock < sleeper.wakeTime) {
            later.push_back(sleeper);
        } else {
            (sleeper.wakeTime <= previousClock ? overdue : due).push_back(sleeper);
        }
    }
    host.sleepers = std::move(later);
    std::vector<Sleeper> backlog = std::exchange(host.deferredTurns, {});

    overdue = resumeWithShare(host, std::move(overdue));
    backlog = resumeWithShare(host, std::move(backlog));
    due = resumeTurns(host, std::move(due));

    // What the frame had no time for waits where it was: due sleepers at the
    // front of the sleepers, the backlog after the turns deferred meanwhile.
    overdue.insert(overdue.end(), due.begin(), due.end());
    host.sleepers.insert(host.sleepers.begin(), overdue.begin(), overdue.end());
    host.deferredTurns.insert(host.deferredTurns.end(), backlog.begin(), backlog.end());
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
    addTurn(host.budget, host.sleepers, {ref, host.clock + std::max(seconds, 0.0)});
    return lua_yield(L, 0);
}

}  // namespace zan

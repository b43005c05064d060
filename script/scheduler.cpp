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
    lua_unref(host.state, ref);
    if (status == LUA_ERRMEM) collectAllGarbage(host.state);
}

bool roomForThread(const ScriptHost::Impl& host) {
    return host.budget.nestedResumes == 0 || host.budget.fits(kThreadBytes);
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
    if (delay > 0) {
        host.sleepers.push_back({ref, host.clock + delay});
        return;
    }
    const int status = resumeBudgeted(thread, caller, values - 1);
    if (status != LUA_OK && status != LUA_YIELD) reportScriptError(host, thread, "?");
    releaseThread(host, ref, status);
}

void wakeDueThreads(ScriptHost::Impl& host) {
    std::vector<Sleeper> due = std::exchange(host.deferredTurns, {});
    std::vector<Sleeper> later;
    for (const Sleeper& sleeper : host.sleepers) (host.clock >= sleeper.wakeTime ? due : later).push_back(sleeper);
    host.sleepers = std::move(later);

    lua_State* main = host.state;
    for (auto next = due.begin(); next != due.end(); ++next) {
        // Those whose turn no longer fits in this frame go first in the
        // next, after a thread that the frame's end stopped.
        if (host.budget.frameUsedUp()) {
            host.deferredTurns.insert(host.deferredTurns.end(), next, due.end());
            return;
        }
        const Sleeper& sleeper = *next;
        lua_getref(main, sleeper.ref);
        lua_State* thread = lua_tothread(main, -1);
        lua_pop(main, 1);
        // Only a suspended thread can go on; one that a script has since
        // resumed to its end itself is let go.
        int status = LUA_OK;
        if (thread && lua_costatus(main, thread) == LUA_COSUS) {
            // A waiting thread gets no values; a delayed task that has not
            // run yet gets the arguments stored above its function.
            const int nargs = lua_status(thread) == LUA_YIELD ? 0 : lua_gettop(thread) - 1;
            status = resumeBudgeted(thread, nullptr, nargs, sleeper.ran);
            if (status == LUA_YIELD) keepErrorFallback(host, thread, sleeper.errorFallback);
            else if (status != LUA_OK) reportScriptError(host, thread, sleeper.errorFallback);
        }
        releaseThread(host, sleeper.ref, status);
    }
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
    host.sleepers.push_back({ref, host.clock + std::max(seconds, 0.0)});
    return lua_yield(L, 0);
}

}  // namespace zan

#include "script/script_budget.h"

#include <algorithm>
#include <cstdlib>

#include "script/host_record.h"
#include "script/outside_memory.h"

namespace zan {

namespace {

// Raises kTimeoutMessage, positioned at the function `level` calls up.
[[noreturn]] void raiseTimeout(lua_State* L, int level) {
    luaL_where(L, level);
    lua_pushstring(L, kTimeoutMessage);
    lua_concat(L, 2);
    lua_error(L);
}

}  // namespace

void* ScriptBudget::allocate(void* ud, void* block, std::size_t oldSize, std::size_t newSize) {
    auto& budget = *static_cast<ScriptBudget*>(ud);
    if (newSize == 0) {
        std::free(block);
        budget.memoryUsed -= oldSize;
        return nullptr;
    }
    if (newSize > oldSize && budget.nestedResumes > 0 && !budget.fits(newSize - oldSize)) {
        budget.refusedSinceCollection = true;
        return nullptr;
    }
    void* grown = std::realloc(block, newSize);
    if (!grown) return nullptr;
    budget.memoryUsed = budget.memoryUsed - oldSize + newSize;
    return grown;
}

void ScriptBudget::interrupt(lua_State* L, int gc) {
    // gc >= 0: a collector step, where raising is not allowed.
    if (gc >= 0) return;
    ScriptBudget& budget = hostOf(L).budget;
    if (!budget.timedOut) {
        if (Clock::now() < budget.deadline) return;
        budget.timedOut = true;
    }
    // Level 0 is the Luau function that reached the safepoint.
    raiseTimeout(L, 0);
}

void checkDeadline(lua_State* L) {
    ScriptBudget& budget = hostOf(L).budget;
    if (!budget.timedOut && ScriptBudget::Clock::now() < budget.deadline) return;
    budget.timedOut = true;
    // Level 1 is the Luau function that called the host.
    raiseTimeout(L, 1);
}

void collectWhenNearlyFull(lua_State* L) {
    ScriptBudget& budget = hostOf(L).budget;
    // Above half the limit, garbage is worth a full collection before the
    // budget refuses anything, once the use has grown by an eighth of the
    // limit since the last one, which keeps full collections of a large live
    // heap rare.
    const bool grown = budget.memoryUsed > budget.memoryLimit / 2 &&
                       budget.memoryUsed >= budget.usedAfterCollection + budget.memoryLimit / 8;
    if (grown || budget.refusedSinceCollection) collectAllGarbage(L);
}

void collectAllGarbage(lua_State* L) {
    lua_gc(L, LUA_GCCOLLECT, 0);
    sweepFreedInstances(L);
    ScriptBudget& budget = hostOf(L).budget;
    budget.usedAfterCollection = budget.memoryUsed;
    budget.refusedSinceCollection = false;
}

void checkNesting(lua_State* caller) {
    if (hostOf(caller).budget.nestedResumes >= kMaxNestedResumes) luaL_errorL(caller, "%s", kNestingMessage);
}

int resumeBudgeted(lua_State* thread, lua_State* from, int nargs) {
    collectWhenNearlyFull(thread);
    ScriptBudget& budget = hostOf(thread).budget;
    if (budget.nestedResumes >= kMaxNestedResumes) {
        lua_pushstring(thread, kNestingMessage);
        return LUA_ERRRUN;
    }
    const ScriptBudget::Clock::time_point outerDeadline = budget.deadline;
    const ScriptBudget::Clock::time_point now = ScriptBudget::Clock::now();
    if (budget.nestedResumes > 0 && (budget.timedOut || now >= outerDeadline)) {
        lua_pushstring(thread, kTimeoutMessage);
        return LUA_ERRRUN;
    }
    const bool outerTimedOut = budget.timedOut;
    budget.deadline = std::min(outerDeadline, now + budget.timeLimit);
    budget.timedOut = false;
    ++budget.nestedResumes;
    const int status = lua_resume(thread, from, nargs);
    --budget.nestedResumes;
    budget.deadline = outerDeadline;
    budget.timedOut = outerTimedOut;
    return status;
}

}  // namespace zan

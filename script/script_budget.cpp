#include "script/script_budget.h"

#include <algorithm>
#include <cstdlib>

#include "script/host_record.h"

namespace zan {

namespace {

// Reading the clock at every safepoint would slow tight loops down for no
// gain; a loop passes this many safepoints in well under a millisecond.
constexpr unsigned kSafepointsPerClockRead = 1024;

}  // namespace

void* ScriptBudget::allocate(void* ud, void* block, std::size_t oldSize, std::size_t newSize) {
    auto& budget = *static_cast<ScriptBudget*>(ud);
    if (newSize == 0) {
        std::free(block);
        budget.memoryUsed -= oldSize;
        return nullptr;
    }
    if (newSize > oldSize && budget.nestedResumes > 0 && !budget.fits(newSize - oldSize)) return nullptr;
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
        if (++budget.safepoints % kSafepointsPerClockRead != 0) return;
        if (Clock::now() < budget.deadline) return;
        budget.timedOut = true;
    }
    // Level 0 is the Luau function that reached the safepoint.
    luaL_where(L, 0);
    lua_pushstring(L, kTimeoutMessage);
    lua_concat(L, 2);
    lua_error(L);
}

void checkNesting(lua_State* caller) {
    if (hostOf(caller).budget.nestedResumes >= kMaxNestedResumes) luaL_errorL(caller, "%s", kNestingMessage);
}

int resumeBudgeted(lua_State* thread, lua_State* from, int nargs) {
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

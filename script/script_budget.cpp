#include "script/script_budget.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <utility>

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
    if (newSize > oldSize && budget.nestedResumes > 0 && budget.hostAllocations == 0 &&
        !budget.fits(newSize - oldSize))
        return nullptr;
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
        const Clock::time_point now = Clock::now();
        if (now < budget.deadline) {
            if (now >= budget.frameDeadline && L == budget.running && lua_isyieldable(L)) {
                budget.preempted = true;
                lua_yield(L, 0);
            }
            return;
        }
        budget.timedOut = true;
    }
    // Level 0 is the Luau function that reached the safepoint.
    luaL_where(L, 0);
    lua_pushstring(L, kTimeoutMessage);
    lua_concat(L, 2);
    lua_error(L);
}

namespace {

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

// Anchors the thread with a reference of its own and puts it after the
// other deferred turns at the front of the sleepers, due at once.
void deferToLaterFrame(ScriptHost::Impl& host, lua_State* thread, ScriptBudget::Clock::duration ran) {
    const HostAllocations granted(host.budget);
    lua_checkstack(thread, 1);
    lua_pushthread(thread);
    const int ref = lua_ref(thread, -1);
    lua_pop(thread, 1);
    const auto at = host.sleepers.begin() + static_cast<std::ptrdiff_t>(host.deferredTurns++);
    host.sleepers.insert(at, {ref, host.clock, ran});
}

}  // namespace

void checkNesting(lua_State* caller) {
    if (hostOf(caller).budget.nestedResumes >= kMaxNestedResumes) luaL_errorL(caller, "%s", kNestingMessage);
}

int resumeBudgeted(lua_State* thread, lua_State* from, int nargs, ScriptBudget::Clock::duration ran) {
    ScriptHost::Impl& host = hostOf(thread);
    ScriptBudget& budget = host.budget;
    const bool nested = budget.nestedResumes > 0;
    if (budget.nestedResumes >= kMaxNestedResumes || (nested && nestedStackBytes(budget) > kMaxNestedStackBytes)) {
        pushRefusal(budget, thread, kNestingMessage);
        return LUA_ERRRUN;
    }
    const ScriptBudget::Clock::time_point now = ScriptBudget::Clock::now();
    if (nested && (budget.timedOut || now >= budget.deadline)) {
        pushRefusal(budget, thread, kTimeoutMessage);
        return LUA_ERRRUN;
    }
    if (nested ? now >= budget.frameDeadline : budget.frameUsedUp()) {
        deferToLaterFrame(host, thread, ran);
        return LUA_YIELD;
    }
    const ScriptBudget::Clock::time_point outerDeadline = budget.deadline;
    const bool outerTimedOut = budget.timedOut;
    lua_State* const outerRunning = budget.running;
    if (!nested) {
        budget.frameDeadline = now + (budget.timeLimit - budget.frameSpent);
        budget.stackBase = static_cast<const char*>(__builtin_frame_address(0));
    }
    budget.deadline = std::min(outerDeadline, now + (budget.timeLimit - ran));
    budget.timedOut = false;
    budget.running = thread;
    budget.preempted = false;
    ++budget.nestedResumes;
    const int status = lua_resume(thread, from, nargs);
    --budget.nestedResumes;
    const bool preempted = std::exchange(budget.preempted, false);
    budget.deadline = outerDeadline;
    budget.timedOut = outerTimedOut;
    budget.running = outerRunning;
    const ScriptBudget::Clock::duration took = ScriptBudget::Clock::now() - now;
    if (!nested) {
        budget.frameSpent += took;
        budget.frameDeadline = ScriptBudget::Clock::time_point::max();
        budget.stackBase = nullptr;
    }
    if (preempted) deferToLaterFrame(host, thread, ran + took);
    return status;
}

}  // namespace zan

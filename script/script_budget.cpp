#include "script/script_budget.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <utility>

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
    if (newSize > oldSize && budget.nestedResumes > 0 && budget.hostAllocations == 0 &&
        !budget.fits(newSize - oldSize)) {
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
        const Clock::time_point now = Clock::now();
        if (now < budget.deadline) {
            if (now < budget.frameDeadline) return;
            if (L == budget.running && lua_isyieldable(L)) {
                budget.preempted = true;
                lua_yield(L, 0);
                return;
            }
            // A thread the host cannot pause here (a coroutine of the
            // script's own, a callback inside a native call) may soon come
            // back to where it can. One that has not within a quarter of a
            // frame would run on past the frame's end: every safepoint it
            // reaches from then on raises, so a pcall that catches this does
            // not let it go on either.
            if (now < budget.frameDeadline + budget.frameBudget() / 4) return;
            raiseTimeout(L, 0);
        }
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
    if (grown || budget.refusedSinceCollection) collectOncePerFrame(L);
}

void collectAllGarbage(lua_State* L) {
    ScriptBudget& budget = hostOf(L).budget;
    const FrameWork timed(budget);
    lua_gc(L, LUA_GCCOLLECT, 0);
    ++budget.fullCollections;
    sweepFreedInstances(L);
    budget.usedAfterCollection = budget.memoryUsed;
    budget.refusedSinceCollection = false;
}

bool collectOncePerFrame(lua_State* L) {
    ScriptBudget& budget = hostOf(L).budget;
    if (budget.collectedThisFrame) return false;
    budget.collectedThisFrame = true;
    collectAllGarbage(L);
    return true;
}

FrameWork::FrameWork(ScriptBudget& budget, ScriptBudget::Clock::time_point now)
    : budget_(budget), outermost_(budget.workSince == ScriptBudget::Clock::time_point::max()) {
    if (!outermost_) return;
    budget_.workSince = now;
    const ScriptBudget::Clock::duration frame = budget_.frameBudget();
    budget_.frameDeadline = now + (frame - std::min(budget_.frameSpent, frame));
}

FrameWork::~FrameWork() {
    if (!outermost_) return;
    budget_.frameSpent += ScriptBudget::Clock::now() - budget_.workSince;
    budget_.workSince = ScriptBudget::Clock::time_point::max();
    budget_.frameDeadline = ScriptBudget::Clock::time_point::max();
}

void endFrame(ScriptBudget& budget) {
    budget.frameSpent = {};
    budget.collectedThisFrame = false;
    budget.droppedThisFrame = false;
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
// other deferred turns, which go first in the next tick.
void deferToLaterFrame(ScriptHost::Impl& host, lua_State* thread, ScriptBudget::Clock::duration ran) {
    const HostAllocations granted(host.budget);
    lua_checkstack(thread, 1);
    lua_pushthread(thread);
    const int ref = lua_ref(thread, -1);
    lua_pop(thread, 1);
    addTurn(host.budget, host.deferredTurns, {ref, host.clock, ran});
}

}  // namespace

void checkNesting(lua_State* caller) {
    if (hostOf(caller).budget.nestedResumes >= kMaxNestedResumes) luaL_errorL(caller, "%s", kNestingMessage);
}

int resumeBudgeted(lua_State* thread, lua_State* from, int nargs, ScriptBudget::Clock::duration ran) {
    ScriptHost::Impl& host = hostOf(thread);
    ScriptBudget& budget = host.budget;
    // A collection before the thread starts counts in its time and the frame's.
    const ScriptBudget::Clock::time_point now = ScriptBudget::Clock::now();
    const FrameWork timed(budget, now);
    collectWhenNearlyFull(thread);
    const bool nested = budget.nestedResumes > 0;
    if (budget.nestedResumes >= kMaxNestedResumes || (nested && nestedStackBytes(budget) > kMaxNestedStackBytes)) {
        pushRefusal(budget, thread, kNestingMessage);
        return LUA_ERRRUN;
    }
    if (nested && (budget.timedOut || ScriptBudget::Clock::now() >= budget.deadline)) {
        pushRefusal(budget, thread, kTimeoutMessage);
        return LUA_ERRRUN;
    }
    if (now >= budget.frameDeadline) {
        deferToLaterFrame(host, thread, ran);
        return LUA_YIELD;
    }
    const ScriptBudget::Clock::time_point outerDeadline = budget.deadline;
    const bool outerTimedOut = budget.timedOut;
    lua_State* const outerRunning = budget.running;
    if (!nested) budget.stackBase = static_cast<const char*>(__builtin_frame_address(0));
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
    if (!nested) budget.stackBase = nullptr;
    if (preempted) deferToLaterFrame(host, thread, ran + (ScriptBudget::Clock::now() - now));
    return status;
}

}  // namespace zan

#include "script/script_budget.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <utility>

#include "script/host_record.h"
#include "script/outside_memory.h"

namespace zan {

namespace {

// Growth since the last full collection below this never calls for
// another, even with nothing left: a budget held full by live data moves by
// a few bytes around every resume (the host's bookkeeping of waiting
// threads), and would otherwise be collected each time.
constexpr std::size_t kLeastGrowthToCollect = std::size_t(64) << 10;

// Raises kTimeoutMessage, positioned at the function `level` calls up.
[[noreturn]] void raiseTimeout(lua_State* L, int level) {
    luaL_where(L, level);
    lua_pushstring(L, kTimeoutMessage);
    lua_concat(L, 2);
    lua_error(L);
}

}  // namespace

// A refusal here cannot collect garbage first: Luau asks for memory in the
// middle of its own work, and a full collection at that moment breaks it.
// A new table is held only by a local of luaH_new while its array and hash
// parts are allocated (the collection would free it); the VM and the API
// keep raw pointers into the thread's stack across allocations (NEWTABLE
// and lua_pushlstring store through one after allocating), and
// luaD_reallocstack holds the stack it grows, while a collection may shrink
// any thread's stack (shrinkstack) and weak table (cleartable). Luau runs
// its own collector only where no such pointer is held: at luaC_checkGC,
// before an API call allocates, and in a loop right after the interrupt.
// The interrupt's safepoints are such points: the VM has saved its
// registers and reloads them after it, and a thread may yield there
// (string.find and its kin call it between matches, holding only strings
// that their stack keeps). collectWhenNearlyFull collects there, on the
// running thread so that the collection marks it, and in the host's own
// native calls, ahead of the allocator's need.
void* ScriptBudget::allocate(void* ud, void* block, std::size_t oldSize, std::size_t newSize) {
    auto& budget = *static_cast<ScriptBudget*>(ud);
    if (newSize == 0) {
        std::free(block);
        budget.memoryUsed -= oldSize;
        return nullptr;
    }
    if (newSize > oldSize && budget.nestedResumes > 0 && budget.hostAllocations == 0 &&
        !budget.fits(newSize - oldSize)) {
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
    // A safepoint: garbage may be collected here (see allocate).
    collectWhenNearlyFull(L);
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
    budget.leastUsedSinceCollectionBetweenRuns =
        std::min(budget.leastUsedSinceCollectionBetweenRuns, budget.memoryUsed);
    // Between runs, what a collection inside the last one found its threads
    // holding may be garbage: the growth counts from the last collection
    // made between runs.
    if (budget.nestedResumes == 0) budget.leastUsedSinceCollection = budget.leastUsedSinceCollectionBetweenRuns;
    budget.leastUsedSinceCollection = std::min(budget.leastUsedSinceCollection, budget.memoryUsed);
    const std::size_t grown = budget.memoryUsed - budget.leastUsedSinceCollection;
    if (grown >= std::max(budget.remaining(), kLeastGrowthToCollect)) collectAllGarbage(L);
}

void collectAllGarbage(lua_State* L) {
    ScriptBudget& budget = hostOf(L).budget;
    const FrameWork timed(budget);
    lua_gc(L, LUA_GCCOLLECT, 0);
    ++budget.fullCollections;
    sweepFreedInstances(L);
    budget.leastUsedSinceCollection = budget.memoryUsed;
    if (budget.nestedResumes == 0) budget.leastUsedSinceCollectionBetweenRuns = budget.memoryUsed;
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

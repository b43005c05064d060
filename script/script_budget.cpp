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
    ScriptBudget& budget = hostOf(L).budget;
    // A safepoint: garbage may be collected here (see allocate). Most
    // safepoints find nothing to do, and see so without a call.
    if (budget.memoryUsed < budget.leastUsedSinceCollection ||
        budget.memoryUsed < budget.leastUsedSinceCollectionBetweenRuns ||
        budget.memoryUsed - budget.leastUsedSinceCollection >= kLeastGrowthToCollect)
        collectWhenNearlyFull(L);
    if (!budget.timedOut) {
        const Clock::time_point now = Clock::now();
        if (now < budget.deadline) {
            // Only the outermost run is paused, where it can yield: a run
            // nested in it is part of that run, which no other script code
            // may see half done.
            if (now >= budget.frameDeadline && budget.nestedResumes == 1 && L == budget.running &&
                lua_isyieldable(L)) {
                budget.preempted = true;
                lua_yield(L, 0);
            }
            return;
        }
        // Every safepoint from here on raises, so that a pcall that catches
        // the timeout does not let the thread go on either.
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

namespace {

// Whether a run is under way: a thread is resumed, or the frame's end has
// paused one, which holds what it made until it goes on.
bool runUnderWay(lua_State* L) {
    const ScriptHost::Impl& host = hostOf(L);
    return host.budget.nestedResumes > 0 || host.pausedRun;
}

}  // namespace

void collectWhenNearlyFull(lua_State* L) {
    ScriptBudget& budget = hostOf(L).budget;
    budget.leastUsedSinceCollectionBetweenRuns =
        std::min(budget.leastUsedSinceCollectionBetweenRuns, budget.memoryUsed);
    // Between runs, what a collection inside the last one found its threads
    // holding may be garbage: the growth counts from the last collection
    // made between runs.
    if (!runUnderWay(L)) budget.leastUsedSinceCollection = budget.leastUsedSinceCollectionBetweenRuns;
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
    if (!runUnderWay(L)) budget.leastUsedSinceCollectionBetweenRuns = budget.memoryUsed;
}

FrameWork::FrameWork(ScriptBudget& budget)
    : FrameWork(budget, budget.workSince == ScriptBudget::Clock::time_point::max() ? ScriptBudget::Clock::now()
                                                                                   : budget.workSince) {}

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

std::shared_ptr<ScriptAccount> newScriptAccount(ScriptBudget& budget) {
    auto account = std::make_shared<ScriptAccount>();
    budget.accounts.push_back(account);
    return account;
}

ScriptAccount* chargeTo(ScriptBudget& budget, ScriptAccount* next, ScriptBudget::Clock::time_point now) {
    if (budget.charged) budget.charged->spent += now - budget.chargedSince;
    budget.chargedSince = now;
    return std::exchange(budget.charged, next);
}

std::shared_ptr<ScriptAccount> runningScript(ScriptBudget& budget) {
    return budget.charged ? budget.charged->shared_from_this() : newScriptAccount(budget);
}

void endFrame(ScriptBudget& budget) {
    using Clock = ScriptBudget::Clock;
    const Clock::time_point now = Clock::now();
    const Clock::time_point lastEnded = std::exchange(budget.frameEndedAt, now);
    budget.restOfLastFrame = std::max(Clock::duration{}, (now - lastEnded) - budget.frameSpent);
    budget.frameSpent = {};
    std::erase_if(budget.accounts, [&budget, now, lastEnded](const std::weak_ptr<ScriptAccount>& weak) {
        const std::shared_ptr<ScriptAccount> account = weak.lock();
        if (!account) return true;
        account->lastFrame = account->spent - account->spentAtFrameStart;
        account->spentAtFrameStart = account->spent;
        // What it owes is paid back from when its run ended, not during it.
        const Clock::duration paying = now - std::max(lastEnded, account->owedSince);
        account->owed -= std::min(account->owed,
                                  std::chrono::duration_cast<Clock::duration>(paying * budget.repaymentRate));
        account->droppedThisFrame = false;
        return false;
    });
}

void checkNesting(lua_State* caller) {
    if (hostOf(caller).budget.nestedResumes >= kMaxNestedResumes) luaL_errorL(caller, "%s", kNestingMessage);
}

}  // namespace zan

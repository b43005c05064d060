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
    budget.collectedThisFrame = false;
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

#pragma once
// The limits that keep downloaded scripts from taking the program down: a
// memory budget for the Luau state, the in-memory data store and what else
// scripts make the host keep (outside_memory.h) together, a running-time
// budget for each script thread between two yields, a budget of script time
// per frame shared by all threads and by the host's own work for them, a
// bound on threads started from inside other threads, whose resumes nest on
// the native stack, and a bound on the turns that wait for a later frame.
#include <algorithm>
#include <chrono>
#include <cstddef>

#include "script/luau_api.h"

namespace zan {

constexpr std::size_t kScriptMemoryLimit = std::size_t(1) << 30;
constexpr std::chrono::milliseconds kScriptTimeLimit{3000};
// Script time of one frame, shared by all threads and the host's work for
// them: a game whose scripts use it up every frame still draws two frames a
// second.
constexpr std::chrono::milliseconds kFrameScriptTime{500};
// Turns that may wait for a later frame because a frame's script time ran
// out: every listener of a large screen can still wait, while a fire past
// them is dropped instead of making one more thread.
constexpr std::size_t kMaxWaitingTurns = 65536;
constexpr int kMaxNestedResumes = 200;
// Native stack that resumes nested inside each other may take, counted from
// the outermost resume: a quarter of the usual 8 MiB main-thread stack, so
// that the C calls Luau allows inside the innermost thread still fit.
constexpr std::size_t kMaxNestedStackBytes = std::size_t(2) << 20;
// Room a new thread needs while a script runs: its state, its global table
// and its first stack. With less left, making one fails as out of memory.
constexpr std::size_t kThreadBytes = 4096;

// Luau's own text for an allocation it could not make.
constexpr const char* kOutOfMemoryMessage = "not enough memory";
constexpr const char* kTimeoutMessage = "Script timeout: exhausted allowed execution time";
constexpr const char* kNestingMessage = "script threads nested too deeply";
constexpr const char* kTurnsDroppedMessage = "too many script threads waiting for their turn; events dropped";

struct ScriptBudget {
    using Clock = std::chrono::steady_clock;

    // Bytes held by the Luau state, the in-memory data store and what else
    // scripts keep outside the state (instances, JSON while it is converted).
    std::size_t memoryUsed = 0;
    // What memoryUsed may reach; tests lower it.
    std::size_t memoryLimit = kScriptMemoryLimit;
    // Running time a thread may take between yields; tests shorten it.
    std::chrono::milliseconds timeLimit = kScriptTimeLimit;
    // Script time of one frame, never more than timeLimit.
    std::chrono::milliseconds frameLimit = kFrameScriptTime;
    // Turns not yet started that may wait for a later frame; tests lower it.
    std::size_t waitingTurnLimit = kMaxWaitingTurns;
    // When the thread being resumed must have yielded; none outside resumes.
    Clock::time_point deadline = Clock::time_point::max();
    // Script time spent since the frame began (the end of the last tick),
    // not counting the host's work under way.
    Clock::duration frameSpent{};
    // When the host's work for scripts under way began (a tick, a fire that
    // reaches listeners, a resume), and when the frame's script time runs out
    // during it; both max while none is under way (see FrameWork).
    Clock::time_point workSince = Clock::time_point::max();
    Clock::time_point frameDeadline = Clock::time_point::max();
    // Whether this frame has reported a turn it dropped.
    bool droppedThisFrame = false;
    // Full collections so far.
    std::size_t fullCollections = 0;
    // The thread the innermost resume started, and whether the frame's end
    // made it yield.
    lua_State* running = nullptr;
    bool preempted = false;
    // Resumes under way, one inside the other, and the native stack where
    // the outermost began.
    int nestedResumes = 0;
    const char* stackBase = nullptr;
    // The least memoryUsed seen (by collectWhenNearlyFull) since the last
    // full collection, and since the last one made while no script ran: the
    // growth above it is what scripts allocated since, which bounds the
    // garbage made of it. A collection inside a run finds what the running
    // threads hold live; once the run has ended, the growth counts again
    // from the last collection between runs.
    std::size_t leastUsedSinceCollection = 0;
    std::size_t leastUsedSinceCollectionBetweenRuns = 0;
    // Host allocations under way that must not be refused (see HostAllocations).
    int hostAllocations = 0;
    // The thread being resumed has passed its deadline: from then on every
    // safepoint raises, so that a pcall that catches the error does not let
    // the thread run on.
    bool timedOut = false;

    // Whether `more` bytes still fit.
    bool fits(std::size_t more) const { return more <= remaining(); }
    // The bytes left before the limit.
    std::size_t remaining() const { return memoryUsed < memoryLimit ? memoryLimit - memoryUsed : 0; }

    // The script time of one frame.
    Clock::duration frameBudget() const { return std::min(timeLimit, frameLimit); }
    // Whether this frame's script time is used up: threads and listeners
    // whose turn comes now wait for a later frame.
    bool frameUsedUp() const {
        return workSince == Clock::time_point::max() ? frameSpent >= frameBudget() : Clock::now() >= frameDeadline;
    }

    // The Luau state's allocator (ud is the budget). While a script thread
    // runs it refuses any growth past the limit, which Luau raises as its
    // out-of-memory error in that thread. The host's own few allocations
    // between script runs (a new thread, a registry entry), and those under a
    // HostAllocations, are never refused: outside a protected call Luau could
    // only report that by throwing at the host's caller. It never collects
    // garbage (see the definition for why): collectWhenNearlyFull, at every
    // safepoint, makes sure that what it refuses is more than all the
    // scripts allocated since the last full collection.
    static void* allocate(void* ud, void* block, std::size_t oldSize, std::size_t newSize);

    // Luau's interrupt callback: at a safepoint of a thread past its
    // deadline, raises kTimeoutMessage in that thread. The clock is read at
    // every safepoint: a loop of slow library calls passes few of them. A
    // thread that is within its own budget when the frame's runs out yields
    // there, where it can, and goes on in a later frame; where it cannot
    // (inside a native call: a gsub callback, a sort comparator) it is
    // stopped with kTimeoutMessage.
    static void interrupt(lua_State* L, int gc);
};

// For the host's own long-running work inside a script's call (converting
// JSON, say): raises kTimeoutMessage in the calling script once its thread
// has passed its deadline, so that no single call outlasts the budget.
void checkDeadline(lua_State* L);

// Collects all garbage of the state, then gives back the bytes of the freed
// instances that scripts made or changed. Its time counts in the frame, and
// in the running thread's when one runs.
void collectAllGarbage(lua_State* L);

// Collects all garbage once the use has grown since the last full
// collection by what remains of the budget (and by 64 KiB at least). It is
// the budget's one way to collect: a request that does not fit is refused
// without a collection of its own, and after this check it asks for more
// than all that scripts allocated since the last collection, past which a
// collection is not worth it. So requests that live data refuses, one after
// another, collect nothing: another collection needs the use to grow first.
// Called wherever a collection is safe and memory may be asked for next: at
// every safepoint of a running script (interrupt), before a resume, before
// the host takes memory for a script (requireRoom, roomForThread) and after
// a thread ends. Not collected before a request, all the same: what one
// native call that passes no safepoint (table.concat growing its buffer)
// dropped itself, and what a run dropped after a collection inside it found
// it live, until the run ends.
void collectWhenNearlyFull(lua_State* L);

// While one lives, the allocator grants growth past the limit even inside a
// script run. The host's own work on a thread that is not the running one
// (making and priming a new thread, pushing an error text on it) must not
// fail halfway: Luau would raise that failure on the wrong thread. Callers
// check that the budget has room first, so the overshoot stays small.
class HostAllocations {
public:
    explicit HostAllocations(ScriptBudget& budget) : budget_(budget) { ++budget_.hostAllocations; }
    ~HostAllocations() { --budget_.hostAllocations; }
    HostAllocations(const HostAllocations&) = delete;
    HostAllocations& operator=(const HostAllocations&) = delete;

private:
    ScriptBudget& budget_;
};

// Times the host's work for scripts that begins outside any other: until
// the outermost one ends, all of its time (resumes, listener dispatch, tween
// steps, collections) counts in the frame's script time, and the frame's
// deadline is known. Nested ones change nothing.
class FrameWork {
public:
    // `now` is when the work began.
    explicit FrameWork(ScriptBudget& budget, ScriptBudget::Clock::time_point now = ScriptBudget::Clock::now());
    ~FrameWork();
    FrameWork(const FrameWork&) = delete;
    FrameWork& operator=(const FrameWork&) = delete;

private:
    ScriptBudget& budget_;
    bool outermost_;
};

// Ends the frame: its script time and its report of dropped turns start
// afresh.
void endFrame(ScriptBudget& budget);

// Raises kNestingMessage in the calling script when no further resume may
// nest inside the ones under way.
void checkNesting(lua_State* caller);

// Resumes a thread within its own time budget and returns lua_resume's
// status; `from` is the thread that starts it, or null at the top, and `ran`
// the running time the thread already took since it last yielded itself. A
// resume inside another never outlasts the outer one's budget (listeners
// that fire each other fan out, and would otherwise each start a fresh
// budget). Past the nesting bound (in resumes or in native stack), or once
// the outer budget is spent, the thread is not resumed: kNestingMessage or
// kTimeoutMessage is pushed on it and LUA_ERRRUN returned. When the frame's
// script time is used up before it starts, or runs out while it runs, the
// thread joins the host's deferred turns (due at once, after the turns
// deferred before it) with its own registry reference, and LUA_YIELD is
// returned: the next tick goes on with it.
int resumeBudgeted(lua_State* thread, lua_State* from, int nargs, ScriptBudget::Clock::duration ran = {});

}  // namespace zan

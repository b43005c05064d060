#pragma once
// The limits that keep downloaded scripts from taking the program down: a
// memory budget for the Luau state, the in-memory data store and what else
// scripts make the host keep (outside_memory.h) together, a running-time
// budget for each script thread between two yields, a budget of script time
// per frame, kept per script so that what one script spends costs that
// script, a bound on threads started from inside other threads, whose
// resumes nest on the native stack, and a bound per script on the turns that
// wait for a later frame.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

#include "script/luau_api.h"

namespace zan {

constexpr std::size_t kScriptMemoryLimit = std::size_t(1) << 30;
constexpr std::chrono::milliseconds kScriptTimeLimit{3000};
// Script time of one frame at least, the host's own work for scripts
// included: a game whose scripts would use every frame whole still draws
// more than ten frames a second where drawing a frame is quick. Where the
// rest of a frame takes longer, the next frame's script time is as long as
// that, so that scripts get about half of the time. A run that reaches it
// is paused and goes on first in the next frame.
constexpr std::chrono::milliseconds kFrameScriptTime{33};
// The most script time a frame gives where the rest of the last frame took
// long: a frame after the program was stopped or the machine slept must not
// hand the scripts all of that time.
constexpr std::chrono::milliseconds kMostFrameScriptTime{1000};
// Turns of one script that may wait for a later frame: every listener of a
// large screen can still wait, while a fire past them is dropped instead of
// making one more thread.
constexpr std::size_t kMaxWaitingTurns = 65536;
// How fast a script pays back what its runs took past a frame's script
// time: it starts no turn of its own until the clock has run four times
// that since the run ended.
constexpr double kRepaymentRate = 0.25;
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

// One script's share of the scripts' time: a chunk the host ran (a
// LocalScript) with every thread, listener, task and tween it started.
struct ScriptAccount : std::enable_shared_from_this<ScriptAccount> {
    using Clock = std::chrono::steady_clock;

    // Script time its code took, all frames together, and at the start of
    // this frame; what it took in the last frame.
    Clock::duration spent{};
    Clock::duration spentAtFrameStart{};
    Clock::duration lastFrame{};
    // What its runs took past a frame's script time and it has not paid
    // back yet, and since when: until it has, its turns wait.
    Clock::duration owed{};
    Clock::time_point owedSince{};
    // Its turns that wait for a later frame without having started.
    std::size_t waitingTurns = 0;
    // Whether this frame has reported a turn of it that was dropped.
    bool droppedThisFrame = false;
};

struct ScriptBudget {
    using Clock = std::chrono::steady_clock;

    // Bytes held by the Luau state, the in-memory data store and what else
    // scripts keep outside the state (instances, JSON while it is converted).
    std::size_t memoryUsed = 0;
    // What memoryUsed may reach; tests lower it.
    std::size_t memoryLimit = kScriptMemoryLimit;
    // Running time a thread may take between yields; tests shorten it.
    std::chrono::milliseconds timeLimit = kScriptTimeLimit;
    // Script time of one frame at least; tests change it.
    std::chrono::milliseconds frameLimit = kFrameScriptTime;
    // What the last frame took besides the scripts' time (drawing, the
    // network, waiting for the screen).
    Clock::duration restOfLastFrame{};
    // Turns of one script not yet started that may wait for a later frame;
    // tests lower it.
    std::size_t waitingTurnLimit = kMaxWaitingTurns;
    // How fast scripts pay back what their runs took past a frame's script
    // time, in script time per second of the clock.
    double repaymentRate = kRepaymentRate;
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
    // Full collections so far.
    std::size_t fullCollections = 0;
    // The thread the innermost resume started, and whether the frame's end
    // made it yield.
    lua_State* running = nullptr;
    bool preempted = false;
    // The script whose code runs now, which the time since chargedSince is
    // charged to; null between script runs.
    ScriptAccount* charged = nullptr;
    Clock::time_point chargedSince{};
    // Every script's account while it lives, and when the last frame ended:
    // what endFrame settles.
    std::vector<std::weak_ptr<ScriptAccount>> accounts;
    Clock::time_point frameEndedAt = Clock::now();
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
    Clock::duration frameBudget() const {
        return std::max<Clock::duration>(frameLimit, std::min<Clock::duration>(restOfLastFrame, kMostFrameScriptTime));
    }
    // Whether the script took a good part of the last frame: its turns wait
    // behind those of the scripts that took less, which keep their order.
    bool tookItsShare(const ScriptAccount& script) const { return script.lastFrame >= frameBudget() / 4; }
    // Whether this frame's script time is used up: threads and listeners
    // whose turn comes now wait for a later frame.
    bool frameUsedUp() const { return frameUsedUp(Clock::now()); }
    bool frameUsedUp(Clock::time_point now) const {
        return workSince == Clock::time_point::max() ? frameSpent >= frameBudget() : now >= frameDeadline;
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
    // every safepoint: a loop of slow library calls passes few of them. When
    // the frame's script time has run out, the outermost thread the host
    // resumed is paused at its first safepoint where it can yield, and goes
    // on first in the next frame; code that cannot be paused there (a
    // coroutine of the script's own, a callback inside a native call, a
    // listener nested in another thread's run) runs on until it comes back
    // to such a safepoint or reaches its own deadline.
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
    // Work that begins now; the clock is read only for the outermost.
    explicit FrameWork(ScriptBudget& budget);
    // Work that began at `now`.
    FrameWork(ScriptBudget& budget, ScriptBudget::Clock::time_point now);
    ~FrameWork();
    FrameWork(const FrameWork&) = delete;
    FrameWork& operator=(const FrameWork&) = delete;

private:
    ScriptBudget& budget_;
    bool outermost_;
};

// A new script's account, settled by endFrame while it lives.
std::shared_ptr<ScriptAccount> newScriptAccount(ScriptBudget& budget);

// Charges the time since the last change of script to the script charged
// until now (if any), and what follows to `next`; returns the script
// charged until now.
ScriptAccount* chargeTo(ScriptBudget& budget, ScriptAccount* next, ScriptBudget::Clock::time_point now);

// The script whose code runs now, or a new account when none does.
std::shared_ptr<ScriptAccount> runningScript(ScriptBudget& budget);

// Ends the frame: its script time and each script's
// report of dropped turns start afresh; what the frame took besides the
// scripts is kept for the next frame's script time, each script's time in
// it as its last frame's, and what scripts owe shrinks by what the clock has
// paid back since the last frame ended.
void endFrame(ScriptBudget& budget);

// Raises kNestingMessage in the calling script when no further resume may
// nest inside the ones under way.
void checkNesting(lua_State* caller);

}  // namespace zan

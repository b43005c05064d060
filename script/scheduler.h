#pragma once
// Script threads and the cooperative scheduler: starting a function on a new
// thread, the task library, resuming a thread within its budgets, and waking
// the threads whose turn has come.
//
// A thread's run lasts from a resume until it yields, finishes or fails, and
// no other script code runs in the middle of it: when the frame's script
// time runs out, the host may pause the run at a safepoint so that a frame
// is drawn, and it goes on first in the next tick, while every other turn
// waits. Turns are a script's: a script whose runs took more than a frame's
// script time pays that back before it starts another turn, and one that
// took a good part of the last frame goes behind the others.
#include "script/host_record.h"

namespace zan {

struct AnchoredThread {
    lua_State* thread;
    int ref;  // the registry reference that keeps it alive
};

// A new thread of the main state with its own global table, which reads
// through to the shared read-only globals. Making it is never refused by the
// memory budget: check roomForThread first.
AnchoredThread newAnchoredThread(lua_State* main);

// Whether the memory budget leaves room for a new thread now, after a full
// collection when the budget's growth calls for one (collectWhenNearlyFull).
// Every thread the host makes, inside a script run or not (a listener that a
// tick or the input fires), asks first.
bool roomForThread(ScriptHost::Impl& host);

// Whether a turn of the script that would start now at the top, outside any
// run, must wait for a later frame: a run is paused, the frame's script time
// is used up, or the script owes time.
bool mustWait(ScriptHost::Impl& host, const ScriptAccount& script,
              ScriptBudget::Clock::time_point now = ScriptBudget::Clock::now());

// Whether a turn of the script that would start now is dropped instead:
// it is at the top, it must wait, and the budget's waitingTurnLimit of the
// script's turns already do. The first
// turn of a script a frame drops is reported with one error line.
bool dropTurn(ScriptHost::Impl& host, ScriptAccount& script);

// Reports "Script error: " and the message unless this frame has reported
// a dropped turn of the script already: a fire that reaches thousands of
// listeners gives one line, not thousands.
void reportDroppedTurn(ScriptHost::Impl& host, ScriptAccount& script, const char* message);

// Releases the reference of a thread after its resume ended with status (a
// thread that waits is anchored by its own turn). A thread that finished
// is left dead: its stack, which held what it returned, is cleared. Then it
// collects garbage when the budget's growth calls for it
// (collectWhenNearlyFull): what a thread that ran out of memory held is
// free before the next script runs.
void releaseThread(ScriptHost::Impl& host, int ref, int status);

// Reports the error on top of the thread's stack as "Script error: " and its
// text, or the fallback when it has none.
void reportScriptError(ScriptHost::Impl& host, lua_State* thread, const char* fallback);

// Resumes a thread of the script within its time budget and returns
// lua_resume's status; `from` is the thread that starts it, or null at the
// top. A resume inside another runs at once, as part of the outer run, and
// never outlasts the outer one's budget (listeners that fire each other fan
// out, and would otherwise each start a fresh budget). Past the nesting
// bound (in resumes or in native stack), or once the outer budget is spent,
// the thread is not resumed: kNestingMessage or kTimeoutMessage is pushed on
// it and LUA_ERRRUN returned. A resume at the top that mustWait joins the
// host's waiting turns with a registry reference of its own, and one whose
// run the frame's end pauses becomes the paused run; both return LUA_YIELD.
int resumeBudgeted(lua_State* thread, lua_State* from, int nargs, ScriptAccount& script, const RunSoFar& soFar = {});

// Starts the function at stack index `function` of the caller, with every
// value above it as arguments (all of them are moved off the caller's
// stack), on a new sandboxed thread of the main state, as a thread of the
// running script. With a delay above 0 it starts at the first tick at which
// the clock has reached now + delay; otherwise it runs at once, inside the
// caller. Raises "not enough memory" in the caller when the memory budget
// has no room for the thread.
void startThread(lua_State* caller, int function, double delay);

// Goes on with the run the last frame's end paused, if any; true when no
// run is paused any more.
bool goOnWithPausedRun(ScriptHost::Impl& host);

// Resumes the turns that waited for a later frame and the sleepers due at
// the current clock while the frame's script time lasts. The turns that
// have waited longest go first (a sleeper that was due already at
// previousClock, the clock of the last tick, has waited since its wake
// time), then the sleepers due now in the order they began to wait; among
// them, the turns of scripts that took a good part of the last frame go
// last, the least first, and those of scripts that owe time keep waiting.
// Threads that wait again, and threads started meanwhile, join the lists
// for a later tick; what the frame had no time for stays where it was.
void wakeDueThreads(ScriptHost::Impl& host, double previousClock);

// task.spawn and task.defer; task.delay; task.wait and wait.
int taskSpawn(lua_State* L);
int taskDelay(lua_State* L);
int taskWait(lua_State* L);

}  // namespace zan

#pragma once
// Script threads and the cooperative scheduler: starting a function on a new
// thread, the task library, and waking the threads that wait for the clock.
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

// Whether a turn that would start now is dropped: the frame's script time
// is used up and the budget's waitingTurnLimit turns already wait for a
// later frame. The first turn a frame drops is reported with one error line.
bool dropTurn(ScriptHost::Impl& host);

// Reports "Script error: " and the message unless this frame has reported
// a dropped turn already: a fire that reaches thousands of listeners gives
// one line, not thousands.
void reportDroppedTurn(ScriptHost::Impl& host, const char* message);

// Releases the reference of a thread after its resume ended with status (a
// thread that waits is anchored by its own sleeper). A thread that finished
// is left dead: its stack, which held what it returned, is cleared. Then it
// collects garbage when the budget's growth calls for it
// (collectWhenNearlyFull): what a thread that ran out of memory held is
// free before the next script runs.
void releaseThread(ScriptHost::Impl& host, int ref, int status);

// How a thread that ended in an error is reported when its error value has
// no text: the first run of a chunk says "error", every other thread "?".
void reportScriptError(ScriptHost::Impl& host, lua_State* thread, const char* fallback);

// Gives the thread's turn that the frame's end has just put off (the last
// deferred turn, when it is the thread's) the error fallback of the run it
// goes on with.
void keepErrorFallback(ScriptHost::Impl& host, lua_State* thread, const char* fallback);

// Starts the function at stack index `function` of the caller, with every
// value above it as arguments (all of them are moved off the caller's
// stack), on a new sandboxed thread of the main state. With a delay above 0
// it starts at the first tick at which the clock has reached now + delay;
// otherwise it runs at once, inside the caller, unless dropTurn drops it.
// Raises "not enough memory" in the caller when the memory budget has no
// room for the thread.
void startThread(lua_State* caller, int function, double delay);

// Resumes, in order, the turns deferred by earlier frames, then the
// sleepers due at the current clock; sleepers that were due already at
// previousClock (the clock of the last tick) go first of all, with a
// quarter of a frame of their own even when it is used up. Threads that
// wait again, and threads started meanwhile, join the lists for a later
// tick. Once the frame's script time is used up, the due sleepers left wait
// at the front of the sleepers and the deferred turns left at the end of
// theirs.
void wakeDueThreads(ScriptHost::Impl& host, double previousClock);

// task.spawn and task.defer; task.delay; task.wait and wait.
int taskSpawn(lua_State* L);
int taskDelay(lua_State* L);
int taskWait(lua_State* L);

}  // namespace zan

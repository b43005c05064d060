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
// memory budget: inside a script run, check roomForThread first.
AnchoredThread newAnchoredThread(lua_State* main);

// Whether the memory budget leaves room for a new thread now. Outside script
// runs the host's allocations always succeed.
bool roomForThread(const ScriptHost::Impl& host);

// Releases the reference of a thread after its resume ended with status (a
// thread that waits is anchored by its own sleeper). After an out-of-memory
// failure it collects garbage at once: what the failed thread held must be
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
// otherwise it runs at once, inside the caller. Raises "not enough memory"
// in the caller when the memory budget has no room for the thread.
void startThread(lua_State* caller, int function, double delay);

// Resumes, in order, the sleepers due at the current clock. Threads that
// wait again, and threads started meanwhile, join the list for a later tick.
// Once the frame's script time is used up the due ones left wait, at the
// front of the list, for the next tick.
void wakeDueThreads(ScriptHost::Impl& host);

// task.spawn and task.defer; task.delay; task.wait and wait.
int taskSpawn(lua_State* L);
int taskDelay(lua_State* L);
int taskWait(lua_State* L);

}  // namespace zan

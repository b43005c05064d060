#pragma once
// Script functions connected to signals. Each fire runs the function on a
// script thread of the host's state, which counts toward the bound on
// nested resumes, so an event whose listener fires it again ends in an
// error line instead of exhausting the native stack. The thread has the
// function's environment (its script's globals) as its own, and once the
// listener has finished it is kept idle for the next listener of the same
// environment: no thread ever runs functions of two scripts, so none lets a
// listener reach another script's globals.
#include <memory>
#include <optional>
#include <string>

#include "core/instance.h"
#include "core/signal.h"
#include "script/host_record.h"
#include "script/outside_memory.h"

namespace zan {

// The registry reference of a connected function, shared by the copies of
// its listener. It is released when the last copy goes (the connection was
// disconnected or its instance freed), or by release() at the tick after the
// signal's instance was destroyed. Once the host is gone it is never touched.
struct ListenerFunction {
    std::weak_ptr<lua_State*> host;  // the host's state, while it lives
    int ref = 0;                     // 0 once released
    std::weak_ptr<Instance> owner;   // the signal's instance, if any
    int destroyingHook = 0;          // the owner's Destroying listener that schedules the release
    std::optional<BudgetCharge> charge;  // what the connection takes: listener, hook and their entries
    std::shared_ptr<ScriptAccount> script;  // the script that connected it, whose turns its fires are

    ListenerFunction() = default;
    ListenerFunction(const ListenerFunction&) = delete;
    ListenerFunction& operator=(const ListenerFunction&) = delete;
    ~ListenerFunction();

    void release();
};

// Connects the function at stack index `function` of L to the signal;
// returns the connection id. Only fires whose first value is the text
// filter reach it when the filter is not empty.
// What the connection costs the host, counted while its listener lives.
// Raises Luau's out-of-memory error when that does not fit.
int connectFunction(lua_State* L, int function, Signal& signal, const std::shared_ptr<Instance>& owner,
                    std::shared_ptr<const CountedText> filter);

// Replaces coroutine.running with one that marks the thread it hands out,
// so that a listener thread a script holds is never reused; listeners that
// never ask keep reusing theirs. Called before the globals are locked.
void replaceCoroutineRunning(lua_State* L);

// Makes the host's table of idle listener threads, one per environment.
void openIdleListenerThreads(ScriptHost::Impl& host);

// Releases the functions of instances destroyed since the last call.
void releaseDestroyedListeners(ScriptHost::Impl& host);

}  // namespace zan

#include "script/listeners.h"

#include <utility>
#include <vector>

#include "script/boxes.h"
#include "script/scheduler.h"
#include "script/script_budget.h"

namespace zan {

namespace {

// What one connection costs beyond the Luau state: its listener record, the
// listener and the owner's Destroying hook (each a std::function holding a
// closure), and their entries in the two signals.
constexpr std::size_t kConnectionBytes = 320;

// The thread data of a thread that a script has a handle to.
char handedOutMark;

bool handedOut(lua_State* thread) { return lua_getthreaddata(thread) == &handedOutMark; }

// coroutine.running, which marks the thread it hands out: a thread that a
// script holds is never kept idle for another listener.
int coRunning(lua_State* L) {
    if (lua_pushthread(L)) {
        lua_pushnil(L);  // the main thread is not a coroutine
    } else {
        lua_setthreaddata(L, &handedOutMark);
    }
    return 1;
}

// Takes the thread that runs the function on top of main's stack (left
// there), with that function's environment as the thread's globals: the idle
// thread that environment's pool entry holds, else a new one. A native
// function gets a new sandboxed thread of its own, as a script thread does.
// Returns null, having reported it, when the budget has no room for a new
// thread. The thread comes anchored by a registry reference.
AnchoredThread takeThread(ScriptHost::Impl& host, lua_State* main) {
    const HostAllocations granted(host.budget);
    if (lua_iscfunction(main, -1)) {
        if (!roomForThread(host)) return {nullptr, 0};
        return newAnchoredThread(main);
    }
    lua_getfenv(main, -1);
    lua_getref(main, host.idleListenerThreads);
    lua_pushvalue(main, -2);
    lua_rawget(main, -2);
    lua_State* thread = lua_tothread(main, -1);
    if (thread) {
        // Taken out while it runs: a listener that fires its own event
        // meanwhile gets a thread of its own.
        lua_pushvalue(main, -3);
        lua_pushnil(main);
        lua_rawset(main, -4);
    } else {
        lua_pop(main, 1);
        if (!roomForThread(host)) {
            lua_pop(main, 2);
            return {nullptr, 0};
        }
        thread = lua_newthread(main);
    }
    const int ref = lua_ref(main, -1);
    lua_pop(main, 2);
    lua_xmove(main, thread, 1);
    lua_replace(thread, LUA_GLOBALSINDEX);
    return {thread, ref};
}

// Keeps a thread whose listener has finished as the idle thread of the
// environment of the function on top of main's stack (which it pops), unless
// that environment has one already. An idle thread holds nothing of the
// script: its stack is cleared and its globals are the shared read-only ones.
void keepIdle(ScriptHost::Impl& host, lua_State* main, lua_State* thread) {
    const HostAllocations granted(host.budget);
    lua_getfenv(main, -1);
    lua_getref(main, host.idleListenerThreads);
    lua_pushvalue(main, -2);
    lua_rawget(main, -2);
    const bool taken = !lua_isnil(main, -1);
    lua_pop(main, 1);
    if (!taken) {
        lua_resetthread(thread);
        lua_pushvalue(main, LUA_GLOBALSINDEX);
        lua_xmove(main, thread, 1);
        lua_replace(thread, LUA_GLOBALSINDEX);
        lua_pushvalue(main, -2);
        lua_pushthread(thread);
        lua_xmove(thread, main, 1);
        lua_rawset(main, -3);
    }
    lua_pop(main, 3);
}

// Runs the connected function with the values on a script thread of the
// main state, as a turn of its script. Its error becomes one "Script error: "
// line; it never reaches the firing code.
void runListener(lua_State* main, const ListenerFunction& listener, const std::vector<Value>& args) {
    ScriptHost::Impl& host = hostOf(main);
    ScriptAccount& script = *listener.script;
    const FrameWork timed(host.budget);
    if (dropTurn(host, script)) return;
    lua_getref(main, listener.ref);
    const bool native = lua_iscfunction(main, -1);
    const auto [thread, ref] = takeThread(host, main);
    if (!thread) {
        lua_pop(main, 1);
        reportDroppedTurn(host, script, kOutOfMemoryMessage);
        return;
    }
    const int count = static_cast<int>(args.size());
    {
        const HostAllocations granted(host.budget);
        if (!lua_checkstack(thread, count + 1)) {
            lua_pop(main, 1);
            lua_pushstring(thread, "too many values for a listener");
            reportScriptError(host, thread, "?");
            releaseThread(host, ref, LUA_ERRRUN);
            return;
        }
        lua_pushvalue(main, -1);
        lua_xmove(main, thread, 1);
        for (const Value& value : args) pushValue(thread, value);
    }
    const int status = resumeBudgeted(thread, nullptr, count, script);
    if (status != LUA_OK && status != LUA_YIELD) reportScriptError(host, thread, "?");
    // Only a thread that ran its listener to the end is idle: one that waits
    // or was deferred goes on later, one that failed holds its error, and
    // one that a script holds may be resumed by it.
    if (status == LUA_OK && !native && lua_status(thread) == LUA_OK && !handedOut(thread)) {
        keepIdle(host, main, thread);
    } else {
        lua_pop(main, 1);
    }
    releaseThread(host, ref, status);
}

bool passesFilter(const CountedText* filter, const std::vector<Value>& args) {
    if (!filter) return true;
    if (args.empty()) return false;
    const auto* text = std::get_if<std::string>(&args.front());
    return text && *text == filter->text;
}

}  // namespace

ListenerFunction::~ListenerFunction() {
    release();
    if (const auto instance = owner.lock(); instance && destroyingHook) instance->Destroying.disconnect(destroyingHook);
}

void ListenerFunction::release() {
    if (ref == 0) return;
    if (const auto state = host.lock()) lua_unref(*state, ref);
    ref = 0;
}

int connectFunction(lua_State* L, int function, Signal& signal, const std::shared_ptr<Instance>& owner,
                    std::shared_ptr<const CountedText> filter) {
    ScriptHost::Impl& host = hostOf(L);
    requireRoom(L, kConnectionBytes);
    auto fn = std::make_shared<ListenerFunction>();
    fn->charge.emplace(host, kConnectionBytes);
    fn->host = host.alive;
    fn->script = runningScript(host.budget);
    lua_pushvalue(L, function);
    fn->ref = lua_ref(L, -1);
    lua_pop(L, 1);
    fn->owner = owner;

    const int id = signal.connect([fn, filter = std::move(filter)](const std::vector<Value>& args) {
        const auto state = fn->host.lock();
        if (!state || fn->ref == 0 || !passesFilter(filter.get(), args)) return;
        runListener(*state, *fn, args);
    });
    if (owner) {
        std::weak_ptr<ListenerFunction> weak = fn;
        if (owner->destroyed()) {
            host.releaseAtTick.push_back(weak);
        } else {
            ScriptHost::Impl* record = &host;
            std::weak_ptr<lua_State*> alive = host.alive;
            fn->destroyingHook = owner->Destroying.connect([weak, alive, record](const std::vector<Value>&) {
                if (alive.lock()) record->releaseAtTick.push_back(weak);
            });
        }
    }
    return id;
}

void openIdleListenerThreads(ScriptHost::Impl& host) {
    lua_State* main = host.state;
    lua_newtable(main);
    // Weak keys: the entry of an environment goes with it.
    lua_createtable(main, 0, 1);
    lua_pushstring(main, "k");
    lua_setfield(main, -2, "__mode");
    lua_setmetatable(main, -2);
    host.idleListenerThreads = lua_ref(main, -1);
    lua_pop(main, 1);
}

void replaceCoroutineRunning(lua_State* L) {
    lua_getglobal(L, "coroutine");
    lua_pushcfunction(L, coRunning, "running");
    lua_setfield(L, -2, "running");
    lua_pop(L, 1);
}

void releaseDestroyedListeners(ScriptHost::Impl& host) {
    for (const auto& weak : std::exchange(host.releaseAtTick, {})) {
        if (const auto fn = weak.lock()) fn->release();
    }
}

}  // namespace zan

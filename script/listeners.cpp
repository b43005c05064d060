#include "script/listeners.h"

#include <utility>
#include <vector>

#include "script/boxes.h"
#include "script/scheduler.h"
#include "script/script_budget.h"

namespace zan {

namespace {

// Runs the function with the values on a new thread of the main state. Its
// error becomes one "Script error: " line; it never reaches the firing code.
void runListener(lua_State* main, int function, const std::vector<Value>& args) {
    ScriptHost::Impl& host = hostOf(main);
    if (!roomForThread(host)) {
        if (host.services.output) host.services.output(std::string("Script error: ") + kOutOfMemoryMessage);
        return;
    }
    const auto [thread, ref] = newAnchoredThread(main);
    const int count = static_cast<int>(args.size());
    {
        const HostAllocations granted(host.budget);
        if (!lua_checkstack(thread, count + 1)) {
            lua_pushstring(thread, "too many values for a listener");
            reportScriptError(host, thread, "?");
            releaseThread(host, ref, LUA_ERRRUN);
            return;
        }
        lua_getref(thread, function);
        for (const Value& value : args) pushValue(thread, value);
    }
    const int status = resumeBudgeted(thread, nullptr, count);
    if (status != LUA_OK && status != LUA_YIELD) reportScriptError(host, thread, "?");
    releaseThread(host, ref, status);
}

bool passesFilter(const std::string& filter, const std::vector<Value>& args) {
    if (filter.empty()) return true;
    if (args.empty()) return false;
    const auto* text = std::get_if<std::string>(&args.front());
    return text && *text == filter;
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
                    const std::string& filter) {
    ScriptHost::Impl& host = hostOf(L);
    auto fn = std::make_shared<ListenerFunction>();
    fn->host = host.alive;
    lua_pushvalue(L, function);
    fn->ref = lua_ref(L, -1);
    lua_pop(L, 1);
    fn->owner = owner;

    const int id = signal.connect([fn, filter](const std::vector<Value>& args) {
        const auto state = fn->host.lock();
        if (!state || fn->ref == 0 || !passesFilter(filter, args)) return;
        runListener(*state, fn->ref, args);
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

void releaseDestroyedListeners(ScriptHost::Impl& host) {
    for (const auto& weak : std::exchange(host.releaseAtTick, {})) {
        if (const auto fn = weak.lock()) fn->release();
    }
}

}  // namespace zan

#include "script/script_host.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "script/boxes.h"
#include "script/enums.h"
#include "script/game_services.h"
#include "script/host_record.h"
#include "script/instance_members.h"
#include "script/listeners.h"
#include "script/output.h"
#include "script/scheduler.h"
#include "script/state_helpers.h"
#include "script/string_search.h"
#include "script/tweens.h"
#include "script/value_types.h"

namespace zan {

namespace {

// What a chunk's first run reports for an error value without text.
constexpr const char* kChunkErrorFallback = "error";

// A new table of native functions, stored as the global `name`.
void setGlobalTable(lua_State* L, const char* name, std::initializer_list<std::pair<const char*, lua_CFunction>> fns) {
    lua_createtable(L, 0, static_cast<int>(fns.size()));
    for (const auto& [fnName, fn] : fns) setFn(L, fnName, fn);
    lua_setglobal(L, name);
}

void setGlobalFunction(lua_State* L, const char* name, lua_CFunction fn) {
    lua_pushcfunction(L, fn, name);
    lua_setglobal(L, name);
}

// Builds the script environment on a new state; the globals end read-only.
void openEnvironment(lua_State* L, ScriptHost::Impl& host) {
    luaL_openlibs(L);
    replacePlainSearches(L);
    replaceCoroutineRunning(L);
    registerBoxes(L);
    registerValueTypes(L);
    setGlobalTable(L, "UDim2", {{"new", u2New}, {"fromScale", u2Scale}, {"fromOffset", u2Offset}});
    setGlobalTable(L, "UDim", {{"new", udNew}});
    setGlobalTable(L, "Vector2", {{"new", v2New}});
    setGlobalTable(L, "TweenInfo", {{"new", tweenInfoNew}});
    pushEnums(L);
    lua_setglobal(L, "Enum");
    setGlobalTable(L, "Instance", {{"new", instNew}});
    setGlobalTable(L, "Vector3", {{"new", v3New}});
    setGlobalTable(L, "Color3", {{"new", c3New}, {"fromRGB", c3FromRGB}, {"fromHex", c3FromHex}});
    setGlobalTable(L, "task", {{"spawn", taskSpawn}, {"defer", taskSpawn}, {"delay", taskDelay}, {"wait", taskWait}});
    setGlobalFunction(L, "wait", taskWait);
    setGlobalFunction(L, "print", gPrint);
    setGlobalFunction(L, "warn", gWarn);
    registerServiceTables(L, host);
    pushGame(L);
    lua_setglobal(L, "game");
    pushInstance(L, host.model->workspace);
    lua_setglobal(L, "workspace");
    luaL_sandbox(L);
    openIdleListenerThreads(host);
}

// Globals whose members change while a script runs. The compiler must not
// resolve a chain such as script.Parent.Text or workspace.Block.Transparency
// once, when the chunk loads: every read goes to the instance. Enum's tables
// stay writable too.
constexpr const char* kMutableGlobals[] = {"game", "workspace", "script", "Enum", nullptr};

lua_CompileOptions compileOptions() {
    lua_CompileOptions options{};
    options.optimizationLevel = 1;
    options.debugLevel = 1;
    options.mutableGlobals = kMutableGlobals;
    return options;
}

struct BytecodeDeleter {
    void operator()(char* bytecode) const { std::free(bytecode); }
};

// The root followed by its descendants in pre-order, taken before any script
// runs (a script may change the tree) and held, so that an instance
// destroyed by an earlier script is still visited.
std::vector<std::shared_ptr<Instance>> subtree(const std::shared_ptr<Instance>& root) {
    std::vector<std::shared_ptr<Instance>> instances{root};
    for (auto& descendant : root->descendants()) instances.push_back(std::move(descendant));
    return instances;
}

}  // namespace

ScriptHost::ScriptHost(DataModel& model, ScriptServices services) : impl_(std::make_unique<Impl>()) {
    Impl& host = *impl_;
    host.model = &model;
    host.services = std::move(services);
    host.state = lua_newstate(ScriptBudget::allocate, &host.budget);
    if (!host.state) throw std::bad_alloc();
    host.alive = std::make_shared<lua_State*>(host.state);
    lua_callbacks(host.state)->userdata = &host;
    lua_callbacks(host.state)->interrupt = ScriptBudget::interrupt;
    lua_callbacks(host.state)->useratom = memberAtom;
    openEnvironment(host.state, host);
}

ScriptHost::~ScriptHost() {
    // Listeners left in the tree's signals find the host gone from here on.
    impl_->alive.reset();
    // The boxes' destructors run here, while the model and the record live.
    lua_close(impl_->state);
}

bool ScriptHost::run(const std::string& name, const std::string& source, std::string* error,
                     const std::shared_ptr<Instance>& script) {
    Impl& host = *impl_;
    std::size_t size = 0;
    lua_CompileOptions options = compileOptions();
    const std::unique_ptr<char, BytecodeDeleter> bytecode(luau_compile(source.data(), source.size(), &options, &size));

    const auto [thread, ref] = newAnchoredThread(host.state);
    if (script) {
        pushInstance(thread, script);
        lua_setglobal(thread, "script");
    }
    // A compile error comes back as bytecode that fails to load with the message.
    if (luau_load(thread, ("=" + name).c_str(), bytecode.get(), size, 0) != 0) {
        if (error) *error = lua_tostring(thread, -1);
        lua_unref(host.state, ref);
        return false;
    }
    // The chunk is a script of its own: every thread, listener and tween it
    // starts shares its account.
    const std::shared_ptr<ScriptAccount> account = newScriptAccount(host.budget);
    const int status = resumeBudgeted(thread, nullptr, 0, *account, {.errorFallback = kChunkErrorFallback});
    const bool ok = status == LUA_OK || status == LUA_YIELD;
    if (!ok) {
        reportScriptError(host, thread, kChunkErrorFallback);
        if (error) {
            const char* message = lua_tostring(thread, -1);
            *error = message ? message : kChunkErrorFallback;
        }
    }
    releaseThread(host, ref, status);
    return ok;
}

int ScriptHost::runScriptsIn(const std::shared_ptr<Instance>& root, const std::string& className) {
    if (!root) return 0;
    int started = 0;
    for (const auto& candidate : subtree(root)) {
        if (candidate->className() != className || candidate->boolean("Disabled", false) ||
            candidate->boolean("Started", false))
            continue;
        startScript(candidate);
        ++started;
    }
    return started;
}

int ScriptHost::runAllScripts() {
    Impl& host = *impl_;
    int started = 0;
    for (const auto& root : {host.model->service("ServerScriptService"), host.model->workspace}) {
        if (!root) continue;
        for (const auto& candidate : subtree(root)) {
            if (candidate->className() != "Script" || candidate->boolean("Disabled", false)) continue;
            startScript(candidate);
            ++started;
        }
    }
    return started;
}

void ScriptHost::startScript(const std::shared_ptr<Instance>& script) {
    script->set("Started", true);
    run(script->name(), script->string("Source", ""), nullptr, script);
}

void ScriptHost::tick(double dt) {
    Impl& host = *impl_;
    {
        // All of the tick counts in the frame's script time: the host's own
        // work for scripts as well as theirs.
        const FrameWork timed(host.budget);
        const double previousClock = host.clock;
        host.clock += dt;
        releaseDestroyedListeners(host);
        // While a paused run goes on, every other turn waits: the tweens
        // and sleepers until it has ended, the Heartbeat's listeners as
        // turns of their own. The tweens of scripts that took a good part of
        // the last frame step behind the threads due now.
        if (goOnWithPausedRun(host)) {
            stepTweens(host, TweenOwners::light);
            wakeDueThreads(host, previousClock);
            stepTweens(host, TweenOwners::heavy);
        }
        host.heartbeat.fire({dt});
    }
    // The frame ends here: what the session does before the next tick
    // (input, messages) counts toward the next frame's script time.
    endFrame(host.budget);
}

void ScriptHost::finishProduct(long long userId, int productId, bool purchased) {
    impl_->productPurchaseFinished.fire({static_cast<double>(userId), static_cast<double>(productId), purchased});
}

void ScriptHost::finishGamePass(const std::shared_ptr<Instance>& player, int passId, bool purchased) {
    impl_->gamePassPurchaseFinished.fire({InstRef(player), static_cast<double>(passId), purchased});
}

double ScriptHost::time() const { return impl_->clock; }

int ScriptHost::pendingThreads() const {
    std::size_t waiting = 0;
    for (const auto& [script, turns] : impl_->waitingTurns) waiting += turns.size();
    return static_cast<int>(impl_->sleepers.size() + waiting + (impl_->pausedRun ? 1 : 0));
}

}  // namespace zan

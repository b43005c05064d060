#pragma once
// One Luau virtual machine for one object tree: builds the script
// environment, starts scripts found in the tree and runs the cooperative
// scheduler whose clock advances only through tick.
//
// Script code runs only inside the calls below (and inside signal fires that
// reach listeners a script connected), on the thread that owns the model. A
// script's error never reaches the caller: it becomes one "Script error: "
// line on the output hook. Each script thread has a budget of 3 s of running
// time between yields (no call of the host's own functions runs past it).
// The scripts, with the host's own work for them (ticks, listener dispatch,
// tween steps, collections), have a frame's script time (from the end of one
// tick to the end of the next): a run that reaches it is paused and goes on
// first in the next tick, and no other script code runs until it yields.
// Each chunk the host runs is a script of its own, with every thread,
// listener and tween it starts: a script that took much of the last frame
// goes behind the others, one whose run overran a frame's time waits to pay
// that back, and each script's turns that wait for a later frame are
// bounded in number (past the bound its fires are dropped, with one error
// line a frame). The whole state, with what scripts make the host keep for
// them (threads and waiting turns included), has 1 GiB of memory.
#include <memory>
#include <string>

#include "core/data_model.h"
#include "script/script_services.h"

namespace zan {

class ScriptHost {
public:
    struct Impl;

    // The model is not owned and must outlive the host.
    ScriptHost(DataModel& model, ScriptServices services);
    // Closes the Luau state first, while the model still exists; waiting
    // threads and delayed tasks end without a report.
    ~ScriptHost();
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    // Compiles the source as a chunk named `name` and runs it on a new
    // thread, with the global `script` bound to the script instance when one
    // is given. True when the chunk finished or is waiting. A compile error
    // returns false with Luau's message in *error (when given) and writes no
    // output line; a run-time error returns false, writes "Script error: "
    // and the message to the output hook, and the message to *error.
    bool run(const std::string& name, const std::string& source, std::string* error,
             const std::shared_ptr<Instance>& script);

    // Runs every script of exactly this class in root and its descendants
    // (pre-order, root first) that is neither Disabled nor Started, marking
    // it Started first; returns how many were started, failures included.
    int runScriptsIn(const std::shared_ptr<Instance>& root, const std::string& className);

    // Starts every Script under ServerScriptService and Workspace that is not
    // Disabled, whether or not it has been started before; returns how many.
    int runAllScripts();

    // Advances the script clock by dt, goes on with a run the last frame
    // paused, steps the playing tweens, resumes the threads that became due,
    // in the order they began to wait, then fires RunService.Heartbeat(dt).
    // Threads and listeners whose turn comes once the frame's script time is
    // used up go on in a later tick; those that waited longest go first.
    void tick(double dt);

    // The end of a purchase prompt: fire MarketplaceService's
    // PromptProductPurchaseFinished with (userId, productId, purchased) and
    // PromptGamePassPurchaseFinished with (player or nil, passId, purchased).
    void finishProduct(long long userId, int productId, bool purchased);
    void finishGamePass(const std::shared_ptr<Instance>& player, int passId, bool purchased);

    // The script clock in seconds: the sum of the dt of every tick.
    double time() const;
    // Threads waiting for the clock, delayed tasks that have not run included.
    int pendingThreads() const;

    // The host's own state; for the bindings of this library and its tests.
    Impl& impl() { return *impl_; }

private:
    // Marks the script Started and runs its Source, reporting errors only
    // through the output hook.
    void startScript(const std::shared_ptr<Instance>& script);

    std::unique_ptr<Impl> impl_;
};

}  // namespace zan

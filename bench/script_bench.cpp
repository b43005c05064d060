// The script host's hot paths: a tick over 10,000 sleeping threads of which
// 100 are due, 1,000,000 Vector3 operations in Luau, HttpService's
// JSONEncode and JSONDecode of the 2,000-node GUI tree message, a signal
// fired to 1,000 Luau listeners, a tick stepping 1,000 tweens, and two
// measures each beside its baseline in Luau: an instance member read and
// written (a table field), and a BindableEvent fired to one listener (a plain
// call of the listener).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/game_messages.h"
#include "core/data_model.h"
#include "core/instance.h"
#include "script/host_record.h"
#include "script/script_host.h"

namespace {

// Runs a script, ending the benchmark program when it fails.
void mustRun(zan::ScriptHost& host, const std::string& source) {
    std::string error;
    if (!host.run("bench", source, &error, nullptr)) {
        std::fprintf(stderr, "script failed: %s\n", error.c_str());
        std::exit(1);
    }
}

// Lets each run the benchmark makes end within one frame, however long it
// takes: the frame's script time would pause it.
void wholeRunsInAFrame(zan::ScriptHost& host) { host.impl().budget.frameLimit = zan::kScriptTimeLimit; }

void tickWithSleepers(benchmark::State& state) {
    zan::DataModel model;
    zan::ScriptHost host(model, {});
    // 9,900 threads sleep for good; 100 are due at every tick and wait again.
    mustRun(host,
            "for i = 1, 9900 do task.spawn(function() task.wait(1e9) end) end\n"
            "for i = 1, 100 do task.spawn(function() while true do task.wait(0) end end) end");
    for (auto _ : state) host.tick(1.0 / 60);
    state.counters["pending"] = host.pendingThreads();
}
BENCHMARK(tickWithSleepers)->Unit(benchmark::kMicrosecond);

void vector3Operations(benchmark::State& state) {
    zan::DataModel model;
    zan::ScriptHost host(model, {});
    const std::string source =
        "local v = Vector3.new(1, 2, 3) local sum = Vector3.new()\n"
        "for i = 1, 1000000 do sum = sum + v end";
    // Each run ends its frame, so that the frame's script time never runs
    // out across iterations.
    wholeRunsInAFrame(host);
    for (auto _ : state) {
        mustRun(host, source);
        host.tick(0);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(vector3Operations)->Unit(benchmark::kMillisecond);

// One script thread does the JSON call once per tick, on the GUI message's
// text embedded in its source (and the table decoded from it, for encoding).
void jsonCallPerTick(benchmark::State& state, const char* call) {
    zan::DataModel model;
    zan::ScriptHost host(model, {});
    const std::string text = zanbench::guiMessage().dump();
    mustRun(host, "local http = game:GetService('HttpService')\n"
                  "local text = [==[" + text + "]==]\n"
                  "local decoded = http:JSONDecode(text)\n"
                  "while true do task.wait() " + call + " end");
    for (auto _ : state) host.tick(1.0 / 60);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void jsonDecodeGui(benchmark::State& state) { jsonCallPerTick(state, "http:JSONDecode(text)"); }
BENCHMARK(jsonDecodeGui)->Unit(benchmark::kMillisecond);

void jsonEncodeGui(benchmark::State& state) { jsonCallPerTick(state, "http:JSONEncode(decoded)"); }
BENCHMARK(jsonEncodeGui)->Unit(benchmark::kMillisecond);

// Each fire starts one script thread per listener.
void fireToListeners(benchmark::State& state) {
    zan::DataModel model;
    zan::ScriptHost host(model, {});
    auto event = zan::Instance::create("BindableEvent", "Event");
    event->setParent(model.workspace);
    mustRun(host, "local n = 0 for i = 1, 1000 do workspace.Event.Event:Connect(function(v) n += v end) end");
    const std::vector<zan::Value> args{1.0};
    // Each fire ends its frame, so that no listener waits for a later one.
    for (auto _ : state) {
        event->Event.fire(args);
        host.tick(0);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(fireToListeners)->Unit(benchmark::kMicrosecond);

// Runs the script once per iteration, ending each with a tick so that the
// frame's script time never runs out across iterations.
void runPerIteration(benchmark::State& state, zan::ScriptHost& host, const std::string& source, int64_t items) {
    wholeRunsInAFrame(host);
    for (auto _ : state) {
        mustRun(host, source);
        host.tick(0);
    }
    state.SetItemsProcessed(state.iterations() * items);
}

constexpr int kLoopCount = 200000;

// A read and a write of a member each turn: an Instance property, against
// the same loop on a field of a Luau table as its baseline.
void tableFieldReadAndWrite(benchmark::State& state) {
    zan::DataModel model;
    zan::ScriptHost host(model, {});
    runPerIteration(state, host,
                    "local p = {Transparency = 0}\n"
                    "for i = 1, " + std::to_string(kLoopCount) + " do p.Transparency = p.Transparency + 1 end",
                    kLoopCount);
}
BENCHMARK(tableFieldReadAndWrite)->Unit(benchmark::kMillisecond);

void instanceMemberReadAndWrite(benchmark::State& state) {
    zan::DataModel model;
    zan::ScriptHost host(model, {});
    zan::Instance::create("Part", "Block")->setParent(model.workspace);
    runPerIteration(state, host,
                    "local p = workspace.Block\n"
                    "for i = 1, " + std::to_string(kLoopCount) + " do p.Transparency = p.Transparency + 1 end",
                    kLoopCount);
}
BENCHMARK(instanceMemberReadAndWrite)->Unit(benchmark::kMillisecond);

// A BindableEvent fired from Luau to its one Luau listener, against a plain
// call of the same function as its baseline.
void plainLuauCall(benchmark::State& state) {
    zan::DataModel model;
    zan::ScriptHost host(model, {});
    runPerIteration(state, host,
                    "local n = 0 local function listener(v) n += v end\n"
                    "for i = 1, " + std::to_string(kLoopCount) + " do listener(i) end",
                    kLoopCount);
}
BENCHMARK(plainLuauCall)->Unit(benchmark::kMillisecond);

void fireToOneListener(benchmark::State& state) {
    zan::DataModel model;
    zan::ScriptHost host(model, {});
    mustRun(host, "local e = Instance.new('BindableEvent', workspace) e.Name = 'Once'\n"
                  "local n = 0 e.Event:Connect(function(v) n += v end)");
    runPerIteration(state, host,
                    "local e = workspace.Once\n"
                    "for i = 1, " + std::to_string(kLoopCount) + " do e:Fire(i) end",
                    kLoopCount);
}
BENCHMARK(fireToOneListener)->Unit(benchmark::kMillisecond);

void tickWithTweens(benchmark::State& state) {
    zan::DataModel model;
    zan::ScriptHost host(model, {});
    mustRun(host,
            "local ts = game:GetService('TweenService') local info = TweenInfo.new(1, 'Sine', 'InOut', -1, true)\n"
            "local tweens = {}\n"
            "for i = 1, 1000 do\n"
            "  local f = Instance.new('Frame', workspace)\n"
            "  tweens[i] = ts:Create(f, info, {Position = UDim2.new(1, 0, 1, 0), BackgroundTransparency = 1})\n"
            "  tweens[i]:Play()\n"
            "end\n"
            "task.wait(1e9) print(#tweens)");
    for (auto _ : state) host.tick(1.0 / 60);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(tickWithTweens)->Unit(benchmark::kMicrosecond);

}  // namespace

// A script that hits its memory limit in every run, beside 300,000
// instances that scripts made and that stay: a full collection, which also
// looks for freed instances, comes only once the runs' garbage has grown
// by what remains of the budget.
void refusalsBesideManyInstances(benchmark::State& state) {
    zan::DataModel model;
    zan::ScriptHost host(model, {});
    mustRun(host, "local keep = game:GetService('ReplicatedStorage') "
                  "for i = 1, 300000 do Instance.new('Folder', keep) end");
    zan::ScriptBudget& budget = host.impl().budget;
    budget.memoryLimit = budget.memoryUsed + (std::size_t(1) << 20);
    for (auto _ : state) mustRun(host, "pcall(string.rep, 'x', 4e6)");
    state.counters["collections"] = static_cast<double>(budget.fullCollections);
}
BENCHMARK(refusalsBesideManyInstances)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

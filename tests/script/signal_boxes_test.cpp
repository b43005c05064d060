// Instance, signal and connection boxes: identity, Connect and Disconnect,
// listeners on their own threads, and the release of connected functions.
#include <gtest/gtest.h>

#include "script/host_record.h"
#include "tests/script/script_cases.h"

namespace {

using zantest::Lines;
using zantest::ScriptRun;

TEST(InstanceBoxes, EqualUnderEqButDistinctKeys) {
    zantest::expectCases({
        {"local w = workspace local t = {} t[w.Block] = 1 t[w.Block] = 2 local n = 0 for _ in t do n += 1 end "
         "print(w.Block == w.Block, rawequal(w.Block, w.Block), n, w.Block == w, tostring(w.Block))",
         {"true\tfalse\t2\tfalse\tBlock"}},
        {"print(typeof(workspace.Block.Changed), typeof(workspace.Block.Changed:Connect(print)))",
         {"Signal\tConnection"}},
        {"print(getmetatable(workspace), getmetatable(workspace.Changed))",
         {"The metatable is locked\tThe metatable is locked"}},
    });
}

TEST(Signals, ConnectDisconnectAndFilters) {
    zantest::expectCases({
        {"local b = workspace.Block local c = b.Changed:Connect(function(p) print('changed', p) end) "
         "b.Transparency = 0.5 print(c.Connected) c:Disconnect() c:Disconnect() print(c.Connected) "
         "b.Transparency = 1",
         {"changed\tTransparency", "true", "false"}},
        // Only changes of the named property pass, Name and Parent included;
        // a Name set to the same text still counts.
        {"local b = workspace.Block "
         "b:GetPropertyChangedSignal('Name'):Connect(function(...) print('name', ...) end) "
         "b:GetPropertyChangedSignal('Parent'):Connect(function() print('parent', b.Parent) end) "
         "b.Transparency = 0.3 b.Name = 'Block' b.Parent = nil",
         {"name\tName", "parent\tnil"}},
        // An error in one listener is one line; the next listener still runs.
        {"local e = Instance.new('BindableEvent') e.Event:Connect(function() error('first') end) "
         "e.Event:Connect(function(a, b, c) print('second', a, b, c) end) e:Fire(1, nil, 'x') print('after')",
         {"Script error: test:1: first", "second\t1\tnil\tx", "after"}},
        // A listener that waits goes on at a later tick.
        {"local e = Instance.new('BindableEvent') e.Event:Connect(function(v) task.wait(1) print('late', v) end) "
         "e:Fire(Vector3.new(1, 2, 3)) print('fired')",
         {"fired", "~tick", "late\t1, 2, 3"},
         {1}},
        {"workspace.Block.Changed:Nope()", {"Script error: test:1: Signal has no member 'Nope'"}},
        {"workspace.Block.Changed:Wait()",
         {"Script error: test:1: Signal:Wait is not supported yet; use :Connect"}},
        {"local x = workspace.Block.Changed:Connect(print).Foo",
         {"Script error: test:1: Connection has no member 'Foo'"}},
        {"workspace.Block.Changed:Connect(5)",
         {"Script error: test:1: invalid argument #2 to 'Connect' (function expected, got number)"}},
    });
}

TEST(Signals, BindingsCheckTheTagOfEveryBox) {
    zantest::expectCases({
        {"local s = workspace.Block.Changed s.Connect(workspace.Block, print)",
         {"Script error: test:1: invalid argument #1 to 'Connect' (Signal expected, got Instance)"}},
        {"local c = workspace.Block.Changed:Connect(print) c.Disconnect(workspace.Block.Changed)",
         {"Script error: test:1: invalid argument #1 to 'Disconnect' (Connection expected, got Signal)"}},
        {"workspace.Block.Clone(Vector3.new())",
         {"Script error: test:1: invalid argument #1 to 'Clone' (Instance expected, got Vector3)"}},
        {"workspace.Block.Parent = Color3.new()",
         {"Script error: test:1: invalid argument #3 to '__newindex' (Instance expected, got Color3)"}},
    });
}

TEST(Signals, EventsThatFireThemselvesEndInAnErrorLine) {
    const Lines nested = {"Script error: script threads nested too deeply", "survived"};
    zantest::expectCases({
        {"local b = workspace.Block b.Changed:Connect(function() b.Transparency += 1 end) "
         "b.Transparency = 1 print('survived')",
         nested},
        {"local e = Instance.new('BindableEvent') e.Event:Connect(function() e:Fire() end) e:Fire() "
         "print('survived')",
         nested},
        // Moving the child again from its old parent's ChildRemoved re-enters
        // the move that is under way.
        {"local a = Instance.new('Folder', workspace) local b = Instance.new('Folder', workspace) "
         "local p = Instance.new('Part', a) a.ChildRemoved:Connect(function(c) c.Parent = b end) "
         "p.Parent = b print('survived')",
         nested},
    });
}

// A listener's thread has its own script's globals, and is kept for that
// script's next listener only: a thread one script saw never runs (or waits
// in) another script's listener.
TEST(Signals, ListenerThreadsStayWithTheirScript) {
    ScriptRun run;
    run.run("local e = Instance.new('BindableEvent', workspace) e.Name = 'Ping' secret = 'a' "
            "e.Event:Connect(function() "
            "  print('a', getfenv(0).secret) "
            "  setfenv(0, {secret = 'swapped'}) "
            "end)");
    run.run("secret = 'b' workspace.Ping.Event:Connect(function() print('b', getfenv(0).secret) task.wait(5) end) "
            "for i = 1, 3 do workspace.Ping:Fire() end");
    EXPECT_EQ(run.take(), (Lines{"a\ta", "b\tb", "a\ta", "b\tb", "a\ta", "b\tb"}));
}

TEST(Signals, ListenersThatFanOutShareTheBudgetOfTheFiringThread) {
    ScriptRun run;
    run.host->impl().budget.timeLimit = std::chrono::milliseconds(200);
    run.host->impl().budget.frameLimit = std::chrono::milliseconds(200);
    // Each change runs two listeners that each change it again: without a
    // shared budget the work doubles with every level of nesting.
    run.run("local b = workspace.Block for i = 1, 2 do b.Changed:Connect(function() b.Transparency += 1 end) end "
            "b.Transparency = 1");
    // That used up the frame's script time: the next script runs in the next frame.
    run.tick(0);
    run.run("print('alive')");
    const Lines lines = run.take();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "alive");
    bool timedOut = false;
    for (const std::string& line : lines) timedOut |= line.find(zan::kTimeoutMessage) != std::string::npos;
    EXPECT_TRUE(timedOut);
    EXPECT_EQ(run.host->impl().budget.nestedResumes, 0);
}

// A full collection in the host's state. The functions the scripts watch
// hold an upvalue: a function without one is a constant of its chunk.
void collect(ScriptRun& run) { lua_gc(run.host->impl().state, LUA_GCCOLLECT, 0); }

TEST(ConnectedFunctions, ReleasedOnDisconnectAndOnDestroy) {
    ScriptRun run;
    const char* watch = "local weak = setmetatable({}, {__mode = 'v'}) local box = workspace.Block; ";
    run.run(std::string(watch) +
            "(function() local x = {} local f = function() return x end weak[1] = f box.Changed:Connect(f):Disconnect() end)() "
            "task.wait() print('disconnected', type(weak[1]))");
    run.run(std::string(watch) +
            "local p = Instance.new('Part', workspace); "
            "(function() local x = {} local f = function() return x end weak[1] = f p.Changed:Connect(f) end)() "
            "p:Destroy() task.wait() task.wait() print('destroyed', type(weak[1]))");
    // A connection box dropped by the collector stays connected.
    run.run(std::string(watch) +
            "(function() local x = 'still' local f = function(p) print(x, p) end weak[1] = f box.Changed:Connect(f) end)() "
            "task.wait() print('kept', type(weak[1])) box.Anchored = not box.Anchored");
    collect(run);
    run.tick(0);
    collect(run);
    run.tick(0);
    EXPECT_EQ(run.take(), (Lines{"~tick", "disconnected\tnil", "kept\tfunction", "still\tAnchored", "~tick",
                                 "destroyed\tnil"}));
}

TEST(ConnectedFunctions, ListenersLeftInTheTreeOutliveTheHostHarmlessly) {
    auto run = std::make_unique<ScriptRun>();
    auto keep = run->model.workspace->findFirstChild("Block", false);
    run->run("workspace.Block.Changed:Connect(function() print('never') end)");
    run->host.reset();
    keep->set("Transparency", 0.25);
    EXPECT_TRUE(run->lines.empty());
}

TEST(ConnectedFunctions, EventsOfTheProgramReachScriptListeners) {
    ScriptRun run;
    auto remote = zan::Instance::create("RemoteEvent", "Ping");
    remote->setParent(run.model.service("ReplicatedStorage"));
    run.run("game.ReplicatedStorage.Ping.OnClientEvent:Connect(function(...) print('got', ...) end)");
    remote->OnClientEvent.fire({1.5, std::string("two"), zan::InstRef(run.model.workspace), zan::InstRef()});
    EXPECT_EQ(run.take(), (Lines{"got\t1.5\ttwo\tWorkspace\tnil"}));
}

}  // namespace

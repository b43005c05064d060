// The script host: the environment a script sees (print and warn, Enum,
// typeof, game and RunService, the read-only globals), the scheduler and the
// task library, error lines, and starting the scripts of a tree.
#include "script/script_host.h"

#include <gtest/gtest.h>

#include "script/host_record.h"
#include "tests/script/script_cases.h"

namespace {

using zantest::Lines;
using zantest::ScriptCase;
using zantest::ScriptRun;

// Print joins its arguments with tabs, a bare print() still makes an empty line, and warn adds no
// prefix. An Enum item the host lacks, such as RightAlt, reads as nil instead of raising, while an
// unknown member of game raises: HttpService is reached through GetService, not as
// game.HttpService. RunService's methods work with a dot as well as a colon. A GUID is 36
// characters (32 digits and 4 hyphens), or 38 with the braces that GenerateGUID adds unless it is
// passed false.
TEST(ScriptEnvironment, PrintWarnEnumTypeofAndServices) {
    zantest::expectCases({
        {"print(1, nil, true) print() warn('as it is')", {"1\tnil\ttrue", "", "as it is"}},
        {"print(Vector3.new(1, 2, 3), 0.1, 1e300, -0)", {"1, 2, 3\t0.1\t1e+300\t-0"}},
        {"print(Enum.KeyCode.A, Enum.KeyCode.RightAlt, Enum.Font.SourceSansBold, Enum.KeyCode.F12)",
         {"A\tnil\tSourceSansBold\tF12"}},
        {"local n = 0 for _ in Enum.KeyCode do n += 1 end print(n, Enum.EasingStyle.Elastic, Enum.NormalId.Front)",
         {"63\tElastic\tFront"}},
        {"print(typeof(Vector3.new()), typeof(game), typeof(workspace), typeof(UDim2.new()))",
         {"Vector3\tuserdata\tInstance\tUDim2"}},
        {"local rs = game:GetService('RunService') print(rs:IsClient(), rs.IsStudio(), rs:IsServer(), "
         "typeof(rs.Heartbeat))",
         {"true\ttrue\tfalse\tSignal"}},
        {"print(game.PlaceId, typeof(game.Workspace), typeof(game.Players), typeof(game.ReplicatedStorage))",
         {"0\tInstance\tInstance\tInstance"}},
        {"print(game:GetService('HttpService') == game:GetService('HttpService'))", {"true"}},
        {"local x = game.HttpService", {"Script error: test:1: HttpService is not a valid member of DataModel"}},
        {"game:GetService('Nope')", {"Script error: test:1: 'Nope' is not a valid Service name"}},
        {"print(#game:GetService('HttpService'):GenerateGUID(), #game:GetService('HttpService'):GenerateGUID(false))",
         {"38\t36"}},
    });
}

// Writing into a library table raises, while creating a new global works.
TEST(ScriptEnvironment, GlobalsAreReadOnlyAndEachScriptHasItsOwn) {
    zantest::expectCases({
        {"Vector3.new = nil", {"Script error: test:1: attempt to modify a readonly table"}},
        {"task.wait = print", {"Script error: test:1: attempt to modify a readonly table"}},
        {"string.upper = nil", {"Script error: test:1: attempt to modify a readonly table"}},
        {"mine = 5 print(mine)", {"5"}},
    });
    // Both scripts share one host here, unlike the cases above. The first assigns a new global and
    // overwrites Enum without an error; the second still sees no "shared" and an intact Enum, so
    // such assignments stay with the script that made them.
    ScriptRun run;
    run.run("shared = 1 Enum = nil");
    run.run("print(shared, Enum.Font.SourceSans)");
    EXPECT_EQ(run.take(), (Lines{"nil\tSourceSans"}));
}

// An error value without text has two forms: a chunk failing in its first run reports "error", but
// a spawned or delayed thread, or a chunk that has already waited, reports "?". A failing spawned
// thread does not stop its caller, and its line comes first because spawn runs the function at
// once.
TEST(ScriptErrors, OneLineNamingChunkAndLine) {
    zantest::expectCases({
        {"local a = 1\nerror('boom')\nprint('never')", {"Script error: test:2: boom"}},
        {"error({})", {"Script error: error"}},
        {"task.spawn(function() error({}) end) print('goes on')", {"Script error: ?", "goes on"}},
        {"task.delay(0, function() error({}) end)", {"~tick", "Script error: ?"}, {0.1}},
        {"task.wait() error({})", {"~tick", "Script error: ?"}, {0.1}},
        {"local v = nil + 1", {"Script error: test:1: attempt to perform arithmetic (add) on nil and number"}},
    });
}

// Time is the sum of the dt values, so a thread wakes at the tick where that sum reaches its due
// time: a delay of 1 under ticks of 0.5, 0.25, 0.25 runs at the third and not again at the fourth.
// A negative wait acts like 0, and wait returns nothing, hence "late" with nil. Here defer runs
// its function at once, just as spawn does, before "after" is printed.
TEST(TaskLibrary, WaitSpawnDeferAndDelay) {
    zantest::expectCases({
        // A wait of 0 returns at the next tick; waiting again there is the tick after.
        {"print('a') task.wait(0) print('b') task.wait(0) print('c')", {"a", "~tick", "b", "~tick", "c"}, {0, 0}},
        {"wait(-5) print('woke')", {"~tick", "woke"}, {0}},
        {"local t = task.wait(0.5) print('late', t)", {"~tick", "~tick", "late\tnil"}, {0.25, 0.25}},
        {"task.spawn(function(a, b) print(a, b) end, 1, 2) print('after')", {"1\t2", "after"}},
        {"task.defer(function(a, b) print(a, b) end, 1, 2) print('after')", {"1\t2", "after"}},
        {"task.spawn(function() error('boom') end) print('goes on')", {"Script error: test:1: boom", "goes on"}},
        {"task.spawn(function() task.wait(1) print('spawned woke') end) print('spawn returned')",
         {"spawn returned", "~tick", "spawned woke"},
         {1}},
        {"task.delay(0, function() print('f') end) print('after')", {"after", "~tick", "f"}, {1 / 60.0}},
        {"task.delay(1, function(...) print(select('#', ...), ...) end, 'a', 2)",
         {"~tick", "~tick", "~tick", "2\ta\t2", "~tick"},
         {0.5, 0.25, 0.25, 0.25}},
        // Started by a tick: runs at a later tick, never twice in one.
        {"task.wait() task.spawn(function() print('now') end) task.delay(0, function() print('next') end)",
         {"~tick", "now", "~tick", "next"},
         {0.1, 0.1}},
    });
}

// Arguments are checked in order, so task.delay(print) complains about the first one although the
// second is absent too. An absent argument is reported as "missing", one of the wrong type as
// "invalid".
TEST(TaskLibrary, BadArgumentsRaiseInTheCallingScript) {
    zantest::expectCases({
        {"task.wait('x')", {"Script error: test:1: invalid argument #1 to 'wait' (number expected, got string)"}},
        {"wait({})", {"Script error: test:1: invalid argument #1 to 'wait' (number expected, got table)"}},
        {"task.spawn(5)", {"Script error: test:1: invalid argument #1 to 'spawn' (function expected, got number)"}},
        {"task.defer()", {"Script error: test:1: missing argument #1 to 'defer' (function expected)"}},
        {"task.delay(print)",
         {"Script error: test:1: invalid argument #1 to 'delay' (number expected, got function)"}},
        {"task.delay(1, 2)",
         {"Script error: test:1: invalid argument #2 to 'delay' (function expected, got number)"}},
    });
}

// Calls task.wait directly on the main state, which is no script thread and so cannot be suspended
// and resumed by the scheduler. The call has to raise before it queues anything, which the final
// count of 0 pending threads checks.
TEST(TaskLibrary, WaitOnTheMainStateRaises) {
    ScriptRun run;
    lua_State* L = run.host->impl().state;
    lua_getglobal(L, "task");
    lua_getfield(L, -1, "wait");
    ASSERT_NE(lua_pcall(L, 0, 0, 0), 0);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("task.wait must be called from a script thread"),
              std::string::npos);
    // Drops the task table and the error message still on the stack.
    lua_settop(L, 0);
    EXPECT_EQ(run.host->pendingThreads(), 0);
}

TEST(Scheduler, ClockAndPendingThreads) {
    ScriptRun run;
    run.run("task.wait(1) print('one')");
    run.run("task.delay(2, print, 'two')");
    run.run("task.spawn(function() task.wait(0.5) print('half') end)");
    // The three are the waiting first chunk, the delayed print and the spawned thread; the chunks
    // that only called delay and spawn have finished and do not count. They fall due at 1, 2 and
    // 0.5, and the ticks bring the clock to 0.5, 1 and 2, ending one thread each.
    EXPECT_EQ(run.host->pendingThreads(), 3);
    run.tick(0.5);
    EXPECT_EQ(run.host->pendingThreads(), 2);
    run.tick(0.5);
    run.tick(1);
    EXPECT_EQ(run.host->pendingThreads(), 0);
    EXPECT_EQ(run.host->time(), 2);
    EXPECT_EQ(run.take(), (Lines{"~tick", "half", "~tick", "one", "~tick", "two"}));
}

// Connects a native listener to the host's own signal, so the order within one tick shows: woken
// threads run first, then Heartbeat fires with that tick's dt as its first argument.
TEST(Scheduler, HeartbeatFiresAfterWokenThreadsWithDt) {
    ScriptRun run;
    run.host->impl().heartbeat.connect([&run](const std::vector<zan::Value>& args) {
        run.lines.push_back("heartbeat " + zan::toString(args.at(0)));
    });
    run.run("task.wait() print('woken')");
    run.tick(0.25);
    EXPECT_EQ(run.take(), (Lines{"~tick", "woken", "heartbeat 0.25"}));
}

TEST(Scheduler, ClosingTheHostEndsWaitingThreadsSilently) {
    auto run = std::make_unique<ScriptRun>();
    run->run("local keep = workspace task.wait(10) print('never')");
    run->run("task.delay(5, print, 'never')");
    // Only the host is destroyed; the recorded lines outlive it, so anything a waiting thread
    // printed while closing would be caught below. One of those threads still holds an instance in
    // a local.
    run->host.reset();
    EXPECT_TRUE(run->lines.empty());
}

// A compile error goes only to the caller's string, without an output line; a runtime error goes
// to both, and only the output line has the "Script error: " prefix.
TEST(ScriptHostRun, ReportsCompileAndRunErrors) {
    ScriptRun run;
    std::string error;
    EXPECT_FALSE(run.run("local = 1", &error));
    EXPECT_EQ(error.rfind("test:1:", 0), 0u) << error;
    EXPECT_TRUE(run.take().empty());

    EXPECT_FALSE(run.run("error('bad')", &error));
    EXPECT_EQ(error, "test:1: bad");
    EXPECT_EQ(run.take(), (Lines{"Script error: test:1: bad"}));

    // A chunk that pauses in a wait counts as a success: the result tells only how its first run
    // went.
    EXPECT_TRUE(run.run("task.wait(1)", &error));
    EXPECT_TRUE(run.run("print('done')", nullptr));
}

TEST(ScriptHostRun, WithoutOutputHookEverythingIsDropped) {
    zan::DataModel model;
    zan::ScriptHost host(model, {});
    std::string error;
    EXPECT_FALSE(host.run("quiet", "print('x') error('y')", &error, nullptr));
    EXPECT_EQ(error, "quiet:1: y");
}

// A LocalScript named after what it prints.
std::shared_ptr<zan::Instance> localScript(const std::string& name, const std::shared_ptr<zan::Instance>& parent,
                                           const std::string& className = "LocalScript") {
    auto script = zan::Instance::create(className, name);
    // The name is pasted into a quoted Luau string, so it must not contain quotes or backslashes.
    // Each script prints its name and "Instance", which also shows that the global script is set.
    script->set("Source", "print('" + name + "', typeof(script))");
    if (parent) script->setParent(parent);
    return script;
}

TEST(RunScriptsIn, StartsEachScriptOnceRootFirst) {
    ScriptRun run;
    auto root = localScript("Root", nullptr);
    auto folder = zan::Instance::create("Folder", "Folder");
    folder->setParent(root);
    auto first = localScript("First", folder);
    auto disabled = localScript("Off", folder);
    disabled->set("Disabled", true);
    auto server = localScript("Server", folder, "Script");
    auto broken = localScript("Broken", root);
    broken->set("Source", "local = ");
    auto last = localScript("Last", root);

    // The four are Root, First, Broken and Last. Broken fails to compile and prints nothing, yet
    // it counts and is marked Started. First comes before Last because a folder's contents are
    // visited before its next sibling.
    EXPECT_EQ(run.host->runScriptsIn(root, "LocalScript"), 4);
    EXPECT_EQ(run.take(), (Lines{"Root\tInstance", "First\tInstance", "Last\tInstance"}));
    EXPECT_TRUE(broken->boolean("Started", false));
    EXPECT_FALSE(disabled->boolean("Started", false));
    EXPECT_FALSE(server->boolean("Started", false));

    // Started scripts are skipped, so a repeated call starts only what was added since.
    EXPECT_EQ(run.host->runScriptsIn(root, "LocalScript"), 0);
    auto added = localScript("Added", folder);
    EXPECT_EQ(run.host->runScriptsIn(root, "LocalScript"), 1);
    EXPECT_EQ(run.take(), (Lines{"Added\tInstance"}));
    EXPECT_EQ(run.host->runScriptsIn(nullptr, "LocalScript"), 0);
}

TEST(RunScriptsIn, AScriptErrorDoesNotStopTheOthers) {
    ScriptRun run;
    auto folder = zan::Instance::create("Folder", "Folder");
    // The source is replaced after creation, and the error line shows that a script's name becomes
    // its chunk name.
    localScript("Fails", folder)->set("Source", "error('first fails')");
    localScript("Runs", folder);
    EXPECT_EQ(run.host->runScriptsIn(folder, "LocalScript"), 2);
    EXPECT_EQ(run.take(), (Lines{"Script error: Fails:1: first fails", "Runs\tInstance"}));
}

TEST(RunAllScripts, StartsServerScriptsAgainEvenWhenStarted) {
    ScriptRun run;
    auto inService = localScript("InService", run.model.service("ServerScriptService"), "Script");
    auto inWorkspace = localScript("InWorkspace", run.model.workspace, "Script");
    localScript("Client", run.model.workspace);
    localScript("Off", run.model.workspace, "Script")->set("Disabled", true);
    localScript("Elsewhere", run.model.service("ReplicatedStorage"), "Script");

    // Of the five scripts only two qualify: enabled ones of class Script under ServerScriptService
    // or Workspace. The second call runs both again, since Started does not hold them back here,
    // although it is still set.
    EXPECT_EQ(run.host->runAllScripts(), 2);
    EXPECT_EQ(run.host->runAllScripts(), 2);
    EXPECT_EQ(run.take(), (Lines{"InService\tInstance", "InWorkspace\tInstance", "InService\tInstance",
                                 "InWorkspace\tInstance"}));
    EXPECT_TRUE(inService->boolean("Started", false));
}

// The flag swaps IsServer and IsClient and also makes IsStudio false, which is true on a default
// host.
TEST(ScriptServicesRecord, ServerFlagTurnsRunServiceAround) {
    zan::ScriptServices services;
    services.isServer = true;
    services.placeId = 42;
    zantest::expectCases({{"local rs = game:GetService('RunService') print(rs:IsServer(), rs:IsClient(), "
                           "rs:IsStudio(), game.PlaceId)",
                           {"true\tfalse\tfalse\t42"}}},
                         services);
}

TEST(GetService, MakesTweenServiceOnceUnderTheRoot) {
    ScriptRun run;
    // Before anything asks for the service, reading it from game raises; pcall turns that into a
    // printed false. The service made by the next script stays in the model, so the third can read
    // it as a member.
    run.run("local ok = pcall(function() return game.TweenService end) print(ok)");
    run.run("local a = game:GetService('TweenService') local b = game:GetService('TweenService')");
    run.run("print(typeof(game.TweenService))");
    EXPECT_EQ(run.take(), (Lines{"false", "Instance"}));
    // Two GetService calls must leave a single child of that class under the root.
    int found = 0;
    for (const auto& child : run.model.root->children()) found += child->className() == "TweenService";
    EXPECT_EQ(found, 1);
}

}  // namespace

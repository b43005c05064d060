// What keeps a downloaded script from taking the program down: the running
// time of a thread and of a frame, the memory of the state and the in-memory
// data store, threads started inside threads, the locked metatables, and the bounds of
// the JSON bridge. After each, the host goes on running scripts.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "script/host_record.h"
#include "tests/script/script_cases.h"

namespace {

using zantest::Lines;
using zantest::ScriptRun;

constexpr const char* kTimeout = "Script timeout: exhausted allowed execution time";
// The time budget the tests run with: the checks are the same as with the
// real one, in a fraction of the time.
constexpr std::chrono::milliseconds kShortBudget{200};

// A host whose budgets of running time, per resume and per frame, are short.
struct ShortRun : ScriptRun {
    ShortRun() { host->impl().budget.timeLimit = kShortBudget; }
};

// A host whose time budget a busy machine does not reach, for the tests of
// memory: filling a gigabyte may take seconds.
struct UnhurriedRun : ScriptRun {
    UnhurriedRun() { host->impl().budget.timeLimit = std::chrono::minutes(1); }
};

// Luau that spins for the given number of seconds.
std::string spin(double seconds) {
    return "do local t = os.clock() while os.clock() - t < " + std::to_string(seconds) + " do end end ";
}

TEST(TimeBudget, ARunawayLoopIsStopped) {
    ShortRun run;
    EXPECT_FALSE(run.run("print('start')\nwhile true do end"));
    // That loop used up the frame's script time: the next script starts in the next.
    run.tick(0);
    EXPECT_TRUE(run.run("print('alive')"));
    EXPECT_EQ(run.take(), (Lines{"start", "Script error: test:2: Script timeout: exhausted allowed execution time",
                                 "~tick", "alive"}));
}

TEST(TimeBudget, CatchingTheTimeoutDoesNotKeepTheLoopGoing) {
    ShortRun run;
    run.run("while true do pcall(function() while true do end end) end");
    run.tick(0);
    run.run("print('alive')");
    const Lines lines = run.take();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find(kTimeout), std::string::npos) << lines[0];
    EXPECT_EQ(lines[2], "alive");
}

TEST(TimeBudget, EachResumeHasItsOwnBudget) {
    ShortRun run;
    // Half the budget per resume, more than the budget in all.
    run.run("task.wait() for i = 1, 3 do " + spin(0.1) + "task.wait() end print('done')");
    for (int i = 0; i < 4; ++i) run.tick(0.1);
    EXPECT_EQ(run.take(), (Lines{"~tick", "~tick", "~tick", "~tick", "done"}));
}

TEST(TimeBudget, AFrameSpendsOneBudgetInAllAndTheRestRunLaterInOrder) {
    ShortRun run;
    // Five Heartbeat listeners that each spin for 60 % of the budget, once:
    // only the first finishes in the first frame.
    run.run("local rs = game:GetService('RunService') for i = 1, 5 do local done = false local c "
            "c = rs.Heartbeat:Connect(function() if done then return end done = true c:Disconnect() " +
            spin(0.12) + "print(i) end) end");
    run.tick(0.1);
    EXPECT_EQ(run.take(), (Lines{"~tick", "1"}));
    for (int i = 0; i < 6; ++i) run.tick(0.1);
    Lines printed;
    for (const std::string& line : run.take()) {
        if (line != "~tick") printed.push_back(line);
    }
    EXPECT_EQ(printed, (Lines{"2", "3", "4", "5"}));
    EXPECT_EQ(run.host->pendingThreads(), 0);
}

TEST(TimeBudget, AThreadStoppedAtTheFrameEndStillTimesOutOnItsOwnBudget) {
    ShortRun run;
    run.run(spin(0.1));
    // Stopped when the frame's time runs out, it goes on in the next frame
    // with the time it has taken, and no more.
    EXPECT_TRUE(run.run("print('start') while true do end"));
    EXPECT_EQ(run.take(), (Lines{"start"}));
    // The first tick ends the frame those two used up.
    run.tick(0.1);
    run.tick(0.1);
    EXPECT_EQ(run.take(),
              (Lines{"~tick", "~tick", "Script error: test:1: Script timeout: exhausted allowed execution time"}));
    EXPECT_EQ(run.host->pendingThreads(), 0);
}

TEST(TimeBudget, AThreadStoppedAtTheFrameEndGoesOnWhereItWas) {
    // Stopped inside a pcall, a loop and a function call, it goes on there
    // with its locals.
    ShortRun run;
    run.run(spin(0.1));
    run.run("local n = 0 local ok = pcall(function() local t = os.clock() while os.clock() - t < 0.13 do n += 1 end end) "
            "print(ok, n > 0)");
    EXPECT_EQ(run.take(), Lines{});
    run.tick(0.1);
    run.tick(0.1);
    EXPECT_EQ(run.take(), (Lines{"~tick", "~tick", "true\ttrue"}));
}

TEST(MemoryBudget, AMemoryBombGetsOutOfMemory) {
    UnhurriedRun run;
    EXPECT_FALSE(run.run("local t = {} for i = 1, 64 do t[i] = string.rep('x', 32 * 1024 * 1024) .. i end"));
    EXPECT_LT(run.host->impl().budget.memoryUsed, std::size_t(64) << 20);
    EXPECT_TRUE(run.run("local t = {} for i = 1, 1000 do t[i] = {i} end print('alive')"));
    EXPECT_EQ(run.take(), (Lines{"Script error: not enough memory", "alive"}));
}

TEST(MemoryBudget, DataStoreValuesCountAgainstIt) {
    UnhurriedRun run;
    run.run("local ds = game:GetService('DataStoreService'):GetDataStore('s')\n"
            "local big = string.rep('x', 4000000)\n"
            "for i = 1, 1000 do ds:SetAsync('k' .. i, big) end");
    EXPECT_LE(run.host->impl().budget.memoryUsed, zan::kScriptMemoryLimit);
    // Removing values gives their memory back.
    run.run("local ds = game:GetService('DataStoreService'):GetDataStore('s')\n"
            "for i = 1, 10 do ds:RemoveAsync('k' .. i) end\n"
            "ds:SetAsync('again', string.rep('y', 4000000)) print(#ds:GetAsync('again'))");
    EXPECT_EQ(run.take(), (Lines{"Script error: not enough memory", "4000000"}));
}

TEST(NestedThreads, ASelfSpawningFunctionEndsInOneErrorLine) {
    ScriptRun run;
    run.run("local function f() task.spawn(f) end f() print('caller goes on')");
    run.run("task.spawn(function() print('spawn works') end)");
    EXPECT_EQ(run.take(), (Lines{"Script error: test:1: script threads nested too deeply", "caller goes on",
                                 "spawn works"}));
    EXPECT_EQ(run.host->impl().budget.nestedResumes, 0);
}

TEST(NestedThreads, ListenersNestingNativeCallsEndInOneErrorLine) {
    ScriptRun run;
    // Each listener goes 30 callbacks deep in native calls, then fires its
    // own event again.
    run.run("local e = Instance.new('BindableEvent')\n"
            "local function nest(n) if n == 0 then e:Fire() else string.gsub('a', 'a', function() nest(n - 1) end) end end\n"
            "e.Event:Connect(function() nest(30) end)\n"
            "e:Fire() print('alive')");
    EXPECT_EQ(run.take(), (Lines{"Script error: script threads nested too deeply", "alive"}));
    EXPECT_EQ(run.host->impl().budget.nestedResumes, 0);
}

TEST(MemoryBudget, NewThreadsWhenItIsFullFailInTheCaller) {
    UnhurriedRun run;
    // Fills the budget to the last few bytes, then starts threads and fires
    // a listener; everything the script uses then is made beforehand.
    run.run("local b = workspace.Block\n"
            "b.Changed:Connect(function() print('listener ran') end)\n"
            "local function f() print('thread ran') end\n"
            "local function change() b.Transparency = 1 end\n"
            "local keep = table.create(200000) local n = 1\n"
            "for _, size in {1048576, 65536, 4096, 256, 16, 1} do\n"
            "  while true do local ok, made = pcall(buffer.create, size) if not ok then break end keep[n] = made n += 1 end\n"
            "end\n"
            "local spawned, spawnError = pcall(task.spawn, f)\n"
            "local deferred, deferError = pcall(task.defer, f)\n"
            "local delayed, delayError = pcall(task.delay, 0, f)\n"
            "local changed = pcall(change)\n"
            "print(spawned, spawnError, deferred, deferError, delayed, delayError, changed)\n"
            "buffer.create(1e9)");
    run.tick(0.1);
    run.run("task.spawn(function() print('spawn works') end)");
    EXPECT_EQ(run.take(), (Lines{"Script error: not enough memory",
                                 "false\tnot enough memory\tfalse\tnot enough memory\tfalse\tnot enough memory\ttrue",
                                 "Script error: not enough memory", "~tick", "spawn works"}));
}

TEST(LockedMetatables, ScriptsCannotReachOrRewriteThem) {
    zantest::expectCases({
        {"print(getmetatable(Vector3.new()), getmetatable(game), getmetatable(workspace), "
         "getmetatable(Color3.new()))",
         {"The metatable is locked\tThe metatable is locked\tThe metatable is locked\tThe metatable is locked"}},
        {"getmetatable(UDim2.new()).__add = nil", {"Script error: test:1: attempt to index string with '__add'"}},
        {"setmetatable(Vector3.new(), {})",
         {"Script error: test:1: invalid argument #1 to 'setmetatable' (table expected, got Vector3)"}},
        {"print(getmetatable('').__index == string)", {"true"}},
        {"getmetatable('').__index = {}", {"Script error: test:1: attempt to modify a readonly table"}},
    });
}

TEST(JsonBounds, DecodesTheReadersDepthAndNoDeeper) {
    zantest::expectCases({
        {"local http = game:GetService('HttpService')\n"
         "local t = http:JSONDecode(string.rep('[', 512) .. string.rep(']', 512))\n"
         "local depth = 0 while t do depth += 1 t = t[1] end print(depth)\n"
         "http:JSONDecode(string.rep('[', 513) .. string.rep(']', 513))",
         {"512", "Script error: test:4: Can't parse JSON: json: too deep at 512"}},
    });
}

TEST(JsonBounds, SparseAndHugeTablesAreRefused) {
    zantest::expectCases({
        {"local t = table.create(1e7) t[1e7] = true print(game:GetService('HttpService'):JSONEncode(t))",
         {"Script error: test:1: table too sparse"}},
        {"local t = {1, nil, nil, 4} print(game:GetService('HttpService'):JSONEncode(t))", {"[1,null,null,4]"}},
        {"local t = {1, nil, nil, nil, 5} print(game:GetService('HttpService'):JSONEncode(t))",
         {"Script error: test:1: table too sparse"}},
        {"local row = table.create(1000, 0) local t = {} for i = 1, 3995 do t[i] = row end\n"
         "print(#game:GetService('HttpService'):JSONEncode(t))\n"
         "for i = 3996, 4000 do t[i] = row end\n"
         "print(#game:GetService('HttpService'):JSONEncode(t))",
         {"7997991", "Script error: test:4: table too large"}},
    });
}

}  // namespace

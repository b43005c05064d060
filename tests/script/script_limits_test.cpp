// What keeps a downloaded script from taking the program down: the running
// time of a thread, the memory of the state and the in-memory data store,
// threads started inside threads, the locked metatables, and the bounds of
// the JSON bridge. After each, the host goes on running scripts.
#include <gtest/gtest.h>

#include "script/host_record.h"
#include "tests/script/script_cases.h"

namespace {

using zantest::Lines;
using zantest::ScriptRun;

constexpr const char* kTimeout = "Script timeout: exhausted allowed execution time";

TEST(TimeBudget, ARunawayLoopIsStopped) {
    ScriptRun run;
    EXPECT_FALSE(run.run("print('start')\nwhile true do end"));
    EXPECT_TRUE(run.run("print('alive')"));
    EXPECT_EQ(run.take(), (Lines{"start", std::string("Script error: test:2: ") + kTimeout, "alive"}));
}

TEST(TimeBudget, CatchingTheTimeoutDoesNotKeepTheLoopGoing) {
    ScriptRun run;
    run.run("task.wait() while true do pcall(function() while true do end end) end");
    run.tick(0.1);
    run.run("print('alive')");
    const Lines lines = run.take();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[1].find(kTimeout), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2], "alive");
}

TEST(TimeBudget, EachResumeHasItsOwnBudget) {
    ScriptRun run;
    // About 2 s of work per resume, 6 s in all: never 3 s without yielding.
    run.run("for i = 1, 3 do local t = os.clock() while os.clock() - t < 2 do end task.wait() end print('done')");
    for (int i = 0; i < 3; ++i) run.tick(0.1);
    EXPECT_EQ(run.take(), (Lines{"~tick", "~tick", "~tick", "done"}));
}

TEST(MemoryBudget, AMemoryBombGetsOutOfMemory) {
    ScriptRun run;
    EXPECT_FALSE(run.run("local t = {} for i = 1, 64 do t[i] = string.rep('x', 32 * 1024 * 1024) .. i end"));
    EXPECT_LT(run.host->impl().budget.memoryUsed, std::size_t(64) << 20);
    EXPECT_TRUE(run.run("local t = {} for i = 1, 1000 do t[i] = {i} end print('alive')"));
    EXPECT_EQ(run.take(), (Lines{"Script error: not enough memory", "alive"}));
}

TEST(MemoryBudget, DataStoreValuesCountAgainstIt) {
    ScriptRun run;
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

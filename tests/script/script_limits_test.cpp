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

// A host whose budget of running time per resume is short.
struct ShortRun : ScriptRun {
    ShortRun() { host->impl().budget.timeLimit = kShortBudget; }
};

// A host whose budgets of running time per resume and per frame are short.
struct ShortFrames : ShortRun {
    ShortFrames() { host->impl().budget.frameLimit = kShortBudget; }
};

// A host whose time budget a busy machine does not reach, for the tests
// whose scripts must run as long as their work takes: filling a gigabyte
// may take seconds.
struct UnhurriedRun : ScriptRun {
    UnhurriedRun() {
        host->impl().budget.timeLimit = std::chrono::minutes(1);
        host->impl().budget.frameLimit = std::chrono::minutes(1);
    }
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
    // The frame is half a second, so that what a busy machine takes from it
    // cannot keep the first listener from finishing there; only the frame's
    // end stops a listener, never its own limit.
    UnhurriedRun run;
    run.host->impl().budget.frameLimit = std::chrono::milliseconds(500);
    // Five Heartbeat listeners that each spin for 60 % of the frame, once:
    // only the first finishes in the first frame.
    run.run("local rs = game:GetService('RunService') for i = 1, 5 do local done = false local c "
            "c = rs.Heartbeat:Connect(function() if done then return end done = true c:Disconnect() " +
            spin(0.3) + "print(i) end) end");
    run.tick(0.1);
    EXPECT_EQ(run.take(), (Lines{"~tick", "1"}));
    for (int i = 0; i < 100 && run.host->pendingThreads() > 0; ++i) run.tick(0.1);
    Lines printed;
    for (const std::string& line : run.take()) {
        if (line != "~tick") printed.push_back(line);
    }
    EXPECT_EQ(printed, (Lines{"2", "3", "4", "5"}));
    EXPECT_EQ(run.host->pendingThreads(), 0);
}

// A chunk whose first run the frame's end puts off, before it starts or
// while it runs, reports an error without text as a fresh frame does.
TEST(TimeBudget, AChunkPutOffReportsItsErrorAsAChunk) {
    // Only the frame's end puts a chunk off, never its own limit.
    UnhurriedRun run;
    run.host->impl().budget.frameLimit = kShortBudget;
    run.run(spin(0.12));
    run.run(spin(0.12) + "error({})");
    run.run("error({})");
    for (int i = 0; i < 100 && run.host->pendingThreads() > 0; ++i) run.tick(0.1);
    Lines printed;
    for (const std::string& line : run.take()) {
        if (line != "~tick") printed.push_back(line);
    }
    EXPECT_EQ(printed, (Lines{"Script error: error", "Script error: error"}));
}

TEST(TimeBudget, AThreadStoppedAtTheFrameEndStillTimesOutOnItsOwnBudget) {
    ShortFrames run;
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
    // Paused inside a pcall, a loop and a function call, it goes on there
    // with its locals. The frame is a second; the thread's own limit is far
    // past it, so that only the frame's end stops the loop, however long a
    // busy machine keeps the thread from running.
    UnhurriedRun run;
    run.host->impl().budget.frameLimit = std::chrono::seconds(1);
    run.run(spin(0.5));
    run.run("local n = 0 local ok = pcall(function() local t = os.clock() while os.clock() - t < 0.75 do n += 1 end end) "
            "print(ok, n > 0)");
    EXPECT_EQ(run.take(), Lines{});
    // The first tick ends the frame it was paused in; it goes on first in
    // the next, or in later ones where a busy machine has held it up again.
    for (int i = 0; i < 100 && run.host->pendingThreads() > 0; ++i) run.tick(0.1);
    Lines printed;
    for (const std::string& line : run.take()) {
        if (line != "~tick") printed.push_back(line);
    }
    EXPECT_EQ(printed, Lines{"true\ttrue"});
}

TEST(MemoryBudget, AMemoryBombGetsOutOfMemory) {
    UnhurriedRun run;
    run.host->impl().budget.memoryLimit = std::size_t(256) << 20;
    EXPECT_FALSE(run.run("local t = {} for i = 1, 64 do t[i] = string.rep('x', 32 * 1024 * 1024) .. i end"));
    EXPECT_LT(run.host->impl().budget.memoryUsed, std::size_t(64) << 20);
    EXPECT_TRUE(run.run("local t = {} for i = 1, 1000 do t[i] = {i} end print('alive')"));
    EXPECT_EQ(run.take(), (Lines{"Script error: not enough memory", "alive"}));
}

TEST(MemoryBudget, DataStoreValuesCountAgainstIt) {
    UnhurriedRun run;
    run.host->impl().budget.memoryLimit = std::size_t(64) << 20;
    run.run("local ds = game:GetService('DataStoreService'):GetDataStore('s')\n"
            "local big = string.rep('x', 4000000)\n"
            "for i = 1, 1000 do ds:SetAsync('k' .. i, big) end");
    EXPECT_LE(run.host->impl().budget.memoryUsed, std::size_t(64) << 20);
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

TEST(JsonBounds, OnlyLongSparseTablesAreRefused) {
    zantest::expectCases({
        {"local t = table.create(1e7) t[1e7] = true print(game:GetService('HttpService'):JSONEncode(t))",
         {"Script error: test:1: table too sparse"}},
        {"local t = table.create(1025) t[1025] = 1 print(game:GetService('HttpService'):JSONEncode(t))",
         {"Script error: test:1: table too sparse"}},
        {"local t = table.create(1024) t[1024] = 1 print(#game:GetService('HttpService'):JSONEncode(t))", {"5118"}},
        {"local t = {1, nil, nil, 4} print(game:GetService('HttpService'):JSONEncode(t))", {"[1,null,null,4]"}},
        {"local t = {1, nil, nil, nil, 5} print(game:GetService('HttpService'):JSONEncode(t))",
         {"[1,null,null,null,5]"}},
        {"local http = game:GetService('HttpService')\n"
         "print(http:JSONEncode(http:JSONDecode('[1,null,null,null,5]')), http:JSONEncode(http:JSONDecode('[1,null]')))",
         {"[1,null,null,null,5]\t[1]"}},
    });
}

// The JSON tree of an encoding may take what the budget has left, its text
// that and never more than 64 MiB; a text to decode must fit what is left.
TEST(JsonBounds, TreesAndTextsStayWithinTheBudget) {
    ScriptRun run;
    // Tens of megabytes through the sanitizers take a while.
    run.host->impl().budget.timeLimit = std::chrono::seconds(60);
    run.host->impl().budget.frameLimit = std::chrono::seconds(60);
    run.run("local http = game:GetService('HttpService')\n"
            "local big = string.rep('x', 4 * 1024 * 1024)\n"
            "local t = {} for i = 1, 15 do t[i] = big end print(#http:JSONEncode(t))\n"
            "for i = 16, 17 do t[i] = big end print(#http:JSONEncode(t))");
    EXPECT_EQ(run.take(), (Lines{"62914606", "Script error: test:4: JSON text too large"}));

    ScriptRun small;
    small.host->impl().budget.memoryLimit = std::size_t(64) << 20;
    small.run("local big = string.rep('x', 4 * 1024 * 1024) local t = {} for i = 1, 40 do t[i] = big end\n"
              "print(#game:GetService('HttpService'):JSONEncode(t))");
    small.run("print(game:GetService('HttpService'):JSONDecode(string.rep(' ', 40 * 1024 * 1024)))");
    small.run("print(game:GetService('HttpService'):JSONDecode(string.rep(' ', 1024) .. '[1, null, 3]')[3])");
    EXPECT_EQ(small.take(), (Lines{"Script error: not enough memory", "Script error: not enough memory", "3"}));
}

// What scripts store in instances, the instances they make, and what the
// host keeps or copies for them (connections, property-changed signals'
// names, event arguments, data-store keys) count against the memory budget
// (lowered here to 64 MiB); once freed, the memory is there again.
TEST(MemoryBudget, InstancesAndTheirTextsCountAgainstIt) {
    const std::string big = "local big = string.rep('x', 4 * 1024 * 1024) local keep = {}\n";
    for (const std::string source : {
             "for i = 1, 40 do workspace.Block:SetAttribute('a' .. i, big) end",
             "for i = 1, 40 do local p = Instance.new('Part', workspace) p.Text = big end",
             "for i = 1, 40 do local p = Instance.new('Part', workspace) p.Name = big .. i end",
             "local tweens = game:GetService('TweenService')\n"
             "for i = 1, 40 do keep[i] = tweens:Create(workspace.Block, TweenInfo.new(1), {Text = big}) end",
             "workspace.Block.Text = big for i = 1, 40 do keep[i] = workspace.Block:Clone() end",
             "for i = 1, 2e5 do keep[i] = Instance.new('Folder') end",
             "for i = 1, 40 do keep[i] = workspace.Block:GetPropertyChangedSignal(big) end",
             "local f = function() end for i = 1, 2e5 do workspace.Block.Changed:Connect(f) end",
             "local e = Instance.new('BindableEvent', workspace) e.Event:Connect(function() end)\n"
             "e:Fire(big, big, big, big, big, big, big, big, big, big, big, big, big, big, big, big, big, big)",
             "local ds = game:GetService('DataStoreService'):GetDataStore('s')\n"
             "ds:SetAsync(big .. big .. big .. big .. big .. big, 1)",
             "print(workspace:FindFirstChild(string.rep(big, 9)))",
             "workspace.Block.Name = string.rep(big, 7)",
         }) {
        SCOPED_TRACE(source);
        UnhurriedRun run;
        run.host->impl().budget.memoryLimit = std::size_t(64) << 20;
        run.run(big + source);
        EXPECT_LE(run.host->impl().budget.memoryUsed, std::size_t(64) << 20);
        // What the failed script left is collected before the next one runs.
        run.run("for _, child in workspace:GetChildren() do child:Destroy() end print('alive')");
        EXPECT_EQ(run.take(), (Lines{"Script error: not enough memory", "alive"}));
        // Once the instances are garbage, their memory is given back; a
        // freed tween's state goes at the next tick.
        zan::collectAllGarbage(run.host->impl().state);
        run.tick(0);
        EXPECT_LT(run.host->impl().budget.memoryUsed, std::size_t(8) << 20);
    }
}

// A connection's memory is given back when it is disconnected; the
// connections of a property-changed signal share its name.
TEST(MemoryBudget, ConnectionsCountWhileTheyLast) {
    UnhurriedRun run;
    zan::ScriptBudget& budget = run.host->impl().budget;
    const auto usedAfterCollection = [&run, &budget] {
        zan::collectAllGarbage(run.host->impl().state);
        return budget.memoryUsed;
    };
    run.run("local keep = {} local f = function() end\n"
            "for i = 1, 1e4 do keep[i] = workspace.Block.Changed:Connect(f) end task.wait()\n"
            "for _, c in keep do c:Disconnect() end keep = nil task.wait()\n"
            "local s = workspace.Block:GetPropertyChangedSignal(string.rep('x', 8e6))\n"
            "keep = {} for i = 1, 100 do keep[i] = s:Connect(function() print('changed') end) end task.wait()");
    const std::size_t connected = usedAfterCollection();
    run.tick(0.1);
    EXPECT_GT(connected - usedAfterCollection(), std::size_t{10000 * 300});
    run.tick(0.1);
    EXPECT_LT(usedAfterCollection(), connected + (std::size_t{20} << 20));
    EXPECT_EQ(run.take(), (Lines{"~tick", "~tick"}));
}

// A printed line stops at 64 KiB, marked, whatever the arguments, without
// splitting a character; the arguments past it are not turned into text.
TEST(Output, ALongLineIsCut) {
    ScriptRun run;
    run.run("local mb = string.rep('x', 1e6) print(mb, mb, mb, mb, mb, mb, mb, mb, mb, mb)\n"
            "print(string.rep('x', 65532) .. '\\u{e9}zzz')\n"
            "print(string.rep('y', 65536)) print('a', nil, 1.5)\n"
            "print(string.rep('x', 70000),\n"
            "      setmetatable({}, {__tostring = function() print('not here') return '' end}))");
    const Lines lines = run.take();
    ASSERT_EQ(lines.size(), 5u);
    const std::string cut = std::string(65533, 'x') + "...";
    EXPECT_TRUE(lines[0] == cut) << lines[0].size();
    EXPECT_TRUE(lines[1] == std::string(65532, 'x') + "...") << lines[1].size();
    EXPECT_TRUE(lines[2] == std::string(65536, 'y')) << lines[2].size();
    EXPECT_EQ(lines[3], "a\tnil\t1.5");
    EXPECT_TRUE(lines[4] == cut) << lines[4].size();
}

// Counting a write costs the same however many members the instance has:
// ten times the writes take about ten times as long, where measuring the
// whole instance at each write would take about a hundred times as long.
// The two are timed in the same run, each at its best of two, so that a
// slow or busy machine slows both alike.
TEST(MemoryBudget, CountingWritesToAnInstanceWithManyMembersStaysCheap) {
    UnhurriedRun run;
    run.run("local function writes(n) local best = math.huge for _ = 1, 2 do local p = Instance.new('Part') "
            "local t = os.clock() for i = 1, n do p['k' .. i] = i p:SetAttribute('a' .. i, 'v' .. i) end "
            "best = math.min(best, os.clock() - t) "
            "if p['k' .. n] ~= n or p:GetAttribute('a' .. n) ~= 'v' .. n then return nil end end return best end\n"
            "local few, many = writes(3e3), writes(3e4) print(many < 30 * few, few, many)");
    const Lines lines = run.take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("true\t")) << "3,000 and 30,000 writes took (s): " << lines[0];
}

// A script that ended leaving most of the budget as garbage does not keep
// the next one from allocating.
TEST(MemoryBudget, GarbageIsCollectedBeforeTheBudgetRefuses) {
    UnhurriedRun run;
    run.host->impl().budget.memoryLimit = std::size_t(256) << 20;
    run.run("local t = {} for i = 1, 12 do t[i] = string.rep('x', 16 * 1024 * 1024 + i) end print('first')");
    run.run("print(pcall(function() return #string.rep('y', 96 * 1024 * 1024) end))");
    EXPECT_EQ(run.take(), (Lines{"first", "true\t100663296"}));
}

// The clock is read at every safepoint: a loop of slow library calls passes
// few of them.
TEST(TimeBudget, ALoopOfSlowCallsIsStopped) {
    ScriptRun run;
    run.host->impl().budget.timeLimit = std::chrono::milliseconds(50);
    run.run("local s = string.rep('a', 4e6) for i = 1, 400 do local _ = s:upper() end print('done')");
    const Lines lines = run.take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(kTimeout), std::string::npos) << lines[0];
}

// Plain searches take time in proportion to the text, however much of the
// needle matches at each place: a search that compared the needle afresh at
// each place would make half a million comparisons of a million bytes,
// half a minute of work or more, where the text's length is a few
// milliseconds' worth (seconds under the sanitizers on a busy machine).
// Each ends within a budget of ten seconds, and the loop after it does not
// run into a timeout.
TEST(TimeBudget, PlainSearchesAreLinear) {
    const std::string setup =
        "local text = string.rep('a', 2e6) local needle = string.rep('a', 5e5) .. 'b' .. string.rep('a', 5e5)\n";
    for (const std::string search : {
             "string.find(text, needle, 1, true)",
             "text:find(needle)",
             "#string.split(text, needle)",
             "#text:split(needle)",
         }) {
        SCOPED_TRACE(search);
        ScriptRun run;
        run.host->impl().budget.timeLimit = std::chrono::seconds(10);
        run.host->impl().budget.frameLimit = std::chrono::seconds(10);
        run.run(setup + "local result = " + search + " for i = 1, 2000 do end print(result)");
        EXPECT_EQ(run.take(), (Lines{search[0] == '#' ? "1" : "nil"}));
    }
}

// The plain searches give what the library's own find and split give:
// positions from init (negative from the end), empty needles, bytes that
// are pattern characters, zero bytes; patterns still go to the library.
TEST(PlainSearch, FindsWhatTheLibraryFinds) {
    zantest::expectCases({
        {"print(string.find('hello world', 'o w', 1, true))", {"5\t7"}},
        {"print(('a.b.c'):find('.', 1, true))", {"2\t2"}},
        {"print(('a.b.c'):find('.'))", {"1\t1"}},
        {"print(('abcabc'):find('bc', -3))", {"5\t6"}},
        {"print(('abcabc'):find('bc', 3))", {"5\t6"}},
        {"print(('abc'):find('', 10))", {"nil"}},
        {"print(('abc'):find('', 4))", {"4\t3"}},
        {"print(('abc'):find('', -10))", {"1\t0"}},
        {"print(('aaab'):find('aab'))", {"2\t4"}},
        {"print(('abababc'):find('ababc'))", {"3\t7"}},
        {"print(('abcab'):find('abd'))", {"nil"}},
        {"print(('a\\0b'):find('\\0b', 1, true))", {"2\t3"}},
        {"print(('(x)'):find('(', 1, true))", {"1\t1"}},
        {"print(('key=val'):find('(%w+)=(%w+)'))", {"1\t7\tkey\tval"}},
        {"print(table.concat(('a--b----c'):split('--'), '|'))", {"a|b||c"}},
        {"print(table.concat(('aaaaa'):split('aa'), '|'))", {"||a"}},
        {"print(table.concat(('a,b,,c'):split(), '|'))", {"a|b||c"}},
        {"print(table.concat(('abc'):split(''), '|'))", {"a|b|c"}},
        {"print(#(''):split('ab'))", {"1"}},
        {"print(pcall(string.find, nil, 'x'))", {"false\tinvalid argument #1 to 'find' (string expected, got nil)"}},
        // The library's own errors name the script's line, as they do called directly.
        {"print(pcall(function() return string.find('a', '(') end))", {"false\ttest:1: unfinished capture"}},
        {"print(1)\nstring.find('x', '[a')", {"1", "Script error: test:2: malformed pattern (missing ']')"}},
    });
}

// A needle or separator longer than the text is not looked for: no room is
// needed for it, as the library needs none.
TEST(PlainSearch, ANeedleLongerThanTheTextTakesNoMemory) {
    UnhurriedRun run;
    run.host->impl().budget.memoryLimit = run.host->impl().budget.memoryUsed + (std::size_t{64} << 20);
    run.run("local needle = string.rep('ab', 20e6)\n"
            "print(string.find('abab', needle, 1, true), ('abab'):find(needle, -2), #('ab'):split(needle))");
    EXPECT_EQ(run.take(), Lines({"nil\tnil\t1"}));
}

// The host's own work inside one call stops at the thread's deadline: the
// conversion of a large value for the data store ends in the timeout error
// and writes nothing.
TEST(TimeBudget, ADataStoreWriteStopsAtTheDeadline) {
    ScriptRun run;
    run.run("local t = table.create(1.9e6, 1) task.wait()\n"
            "game:GetService('DataStoreService'):GetDataStore('s'):SetAsync('k', t)");
    run.host->impl().budget.timeLimit = std::chrono::milliseconds(5);
    // Making the table took more than this frame's script time: the write
    // is timed in a frame of its own.
    run.host->impl().budget.frameSpent = {};
    run.tick(0.1);
    const Lines lines = run.take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("test:2: " + std::string(kTimeout)), std::string::npos) << lines[1];
    EXPECT_TRUE(run.host->impl().store.empty());
}

}  // namespace

// When the scripts' memory budget collects garbage: before it refuses
// memory that a collection would give back (what a failed script left, what
// a script dropped, the garbage a library call makes as it goes), and not
// again and again for requests that live data refuses.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <string>

#include "script/host_record.h"
#include "tests/script/script_cases.h"

namespace {

using zantest::Lines;
using zantest::ScriptRun;

// A host whose budget is 256 MiB and whose time budgets a busy machine does
// not reach: filling it takes a while under the sanitizers.
struct FillingRun : ScriptRun {
    FillingRun() {
        zan::ScriptBudget& budget = host->impl().budget;
        budget.memoryLimit = std::size_t(256) << 20;
        budget.timeLimit = std::chrono::minutes(1);
        budget.frameLimit = std::chrono::minutes(1);
    }
};

// Scripts that ran out of memory leave the budget full of their garbage:
// the small scripts after them, in the same frame, run as if they had not.
TEST(Collection, ScriptsAfterOnesThatRanOutOfMemoryRun) {
    FillingRun run;
    const std::string hungry = "local t = {} for i = 1, 1e9 do t[i] = string.rep('x', 1e6) .. i end";
    run.run(hungry);
    run.run(hungry);
    run.run("local t = game:GetService('HttpService'):JSONDecode(string.rep('[', 500) .. string.rep(']', 500))\n"
            "local depth = 0 while t do depth += 1 t = t[1] end print(depth)");
    run.run("print(game:GetService('HttpService'):JSONEncode({1, nil, nil, 4}))");
    run.run("local a = Instance.new('Folder') local b = Instance.new('Folder', a) a.Parent = b print(a.Parent)");
    EXPECT_EQ(run.take(), (Lines{"Script error: not enough memory", "Script error: not enough memory", "500",
                                 "[1,null,null,4]", "nil"}));
}

// Scripts that each take most of the budget and drop it run one after
// another in the same frame; so do scripts whose own garbage would not fit
// beside what they keep: the copies a loop drops, the buffers that
// string.gsub outgrows as it goes.
TEST(Collection, ScriptsThatEachTakeMostOfTheBudgetRunOneAfterAnother) {
    FillingRun run;
    const Lines sources = {
        "print(#string.rep('x', 200e6))",
        "print(buffer.len(buffer.create(200e6)))",
        "local t = {} for i = 1, 150 do t[i] = string.rep('z', 1e6) .. i end print(#t)",
        "print(#table.concat(table.create(40, string.rep('p', 1e6))))",
        "print(#game:GetService('HttpService'):JSONEncode(table.create(50, string.rep('j', 1e6))))",
        "print(#string.gsub(string.rep('a', 1e6), '.', string.rep('b', 90)))",
    };
    for (const std::string& source : sources) run.run(source);
    EXPECT_EQ(run.take(), (Lines{"200000000", "200000000", "150", "40000000", "50000151", "90000000"}));
}

// A buffer of 60 % of the budget, dropped, leaves room for another in the
// same run.
TEST(Collection, ADroppedBufferMakesRoomForTheNext) {
    FillingRun run;
    run.run("local b = buffer.create(160e6) b = nil local c = buffer.create(160e6) print(buffer.len(c))");
    EXPECT_EQ(run.take(), Lines{"160000000"});
}

// A run that the frame's end pauses holds what it made until it goes on;
// once it has ended, all of that may be garbage, and the next script's
// request collects it, however often the budget collected while the run
// was paused (the listeners of another script waited then, each asking for
// room for its thread).
TEST(Collection, WhatAPausedRunHeldIsGarbageOnceItEnds) {
    FillingRun run;
    run.host->impl().budget.frameLimit = std::chrono::milliseconds(20);
    run.run("local rs = game:GetService('RunService') for i = 1, 100 do rs.Heartbeat:Connect(function() end) end");
    run.run("local keep = {} for i = 1, 180 do keep[i] = string.rep('x', 1e6) .. i "
            "local t = os.clock() while os.clock() - t < 0.001 do end end print('filled', #keep)");
    ASSERT_TRUE(run.host->impl().pausedRun.has_value()) << "the filling run was paused";
    for (int i = 0; i < 1000 && zantest::countLines(run.lines, "filled") == 0; ++i) run.tick(0.1);
    run.run("print(#string.rep('y', 150e6))");
    for (int i = 0; i < 100 && run.host->pendingThreads() > 0; ++i) run.tick(0.1);
    Lines printed;
    for (const std::string& line : run.take()) {
        if (line != "~tick") printed.push_back(line);
    }
    EXPECT_EQ(printed, (Lines{"filled\t180", "150000000"}));
}

// A budget held full by live data refuses request after request, in one
// frame and over many: a full collection of a large live heap takes long,
// and these give back nothing, so they collect once at most.
TEST(Collection, RequestsThatLiveDataRefusesCollectOnceAtMost) {
    for (const std::string refused : {
             "workspace.Name = s",
             "buffer.create(#s)",
             "local t = table.create(#s / 8, 0)",
         }) {
        SCOPED_TRACE(refused);
        ScriptRun run;
        run.host->impl().budget.memoryLimit = std::size_t(32) << 20;
        run.run("local keep = string.rep('k', 20 * 1024 * 1024) local s = string.rep('s', 8 * 1024 * 1024)\n"
                "local refused = 0 task.wait()\n"
                "for i = 1, 50 do\n"
                "  if not pcall(function() " + refused + " end) then refused += 1 end\n"
                "  if i % 10 == 0 then task.wait() end\n"
                "end\n"
                "print('refused', refused)");
        const std::size_t before = run.host->impl().budget.fullCollections;
        for (int i = 0; i < 6; ++i) run.tick(0.1);
        EXPECT_LE(run.host->impl().budget.fullCollections - before, 1u);
        EXPECT_EQ(run.take(), (Lines{"~tick", "~tick", "~tick", "~tick", "~tick", "~tick", "refused\t50"}));
    }
}

// Listeners that each fail to allocate beside live data filling the budget
// collect once at most, however many frames fire them.
TEST(Collection, ListenersThatLiveDataRefusesCollectOnceAtMost) {
    ScriptRun run;
    run.host->impl().budget.memoryLimit = std::size_t(32) << 20;
    run.run("keep = {} local rs = game:GetService('RunService') "
            "for i = 1, 200 do rs.Heartbeat:Connect(function() local t = string.rep('x', 8 * 1024 * 1024) end) end "
            "local n = 1 while true do local ok, made = pcall(buffer.create, 65536) if not ok then break end "
            "keep[n] = made n += 1 end");
    const std::size_t before = run.host->impl().budget.fullCollections;
    for (int i = 0; i < 5; ++i) run.tick(0.1);
    EXPECT_LE(run.host->impl().budget.fullCollections - before, 1u);
    EXPECT_EQ(run.take().back(), "Script error: not enough memory");
}

// Right after a collection, a request larger than the budget has left is
// refused without another: nothing allocated since could meet it.
TEST(Collection, ARequestBeyondAllAllocatedSinceTheLastCollectionDoesNotCollect) {
    ScriptRun run;
    run.host->impl().budget.memoryLimit = std::size_t(32) << 20;
    zan::collectAllGarbage(run.host->impl().state);
    const std::size_t before = run.host->impl().budget.fullCollections;
    run.run("for i = 1, 50 do pcall(buffer.create, 64 * 1024 * 1024) end print(pcall(string.rep, 'x', 64e6))");
    EXPECT_EQ(run.take(), Lines{"false\tnot enough memory"});
    EXPECT_EQ(run.host->impl().budget.fullCollections, before);
}

// Running out of memory in the middle of a library call or a conversion is
// an error of the calling script, which goes on; so does the host.
TEST(Collection, RunningOutInsideALibraryCallIsTheCallersError) {
    for (const std::string call : {
             "string.rep('x', 100e6)",
             "string.gsub(string.rep('a', 1e6), '.', string.rep('b', 80))",
             "string.find(string.rep('a', 50e6) .. 'b', '(a*)b')",
             "table.concat(table.create(80, string.rep('p', 1e6)))",
             "game:GetService('HttpService'):JSONEncode(table.create(80, string.rep('j', 1e6)))",
             "game:GetService('HttpService'):JSONDecode('\"' .. string.rep('d', 40e6) .. '\"')",
         }) {
        SCOPED_TRACE(call);
        FillingRun run;
        run.run("local keep = buffer.create(200e6)\n"
                "print(pcall(function() return " + call + " end))\n"
                "print(buffer.len(keep))");
        run.run("print(#string.rep('x', 200e6))");
        EXPECT_EQ(run.take(), (Lines{"false\tnot enough memory", "200000000", "200000000"}));
    }
}

}  // namespace

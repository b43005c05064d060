// What the host copies out of scripts and keeps for them, seen through a
// count of every byte the program allocates outside Luau: a copy the budget
// would refuse is never made, tweens step without copying their goals, and
// what tweens keep counts against the budget while it lives.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "script/host_record.h"
#include "tests/script/script_cases.h"
#include "tests/support/counted_heap.h"

namespace {

using zantest::Lines;
using zantest::ScriptRun;

constexpr std::size_t kMiB = std::size_t(1) << 20;
constexpr const char* kRefused = "false\tnot enough memory";

// A host with a lowered memory budget, and a time budget that copying tens
// of megabytes under the sanitizers on a busy machine does not reach.
struct SmallRun : ScriptRun {
    explicit SmallRun(std::size_t limit) {
        host->impl().budget.memoryLimit = limit;
        host->impl().budget.timeLimit = std::chrono::minutes(1);
        host->impl().budget.frameLimit = std::chrono::minutes(1);
    }
};

// The most the program allocated outside Luau beyond what was live when
// this was made.
class HeapGrowth {
public:
    HeapGrowth() : before_(zantest::heapLiveBytes()) { zantest::resetHeapPeak(); }
    std::size_t peak() const { return zantest::heapPeakBytes() - before_; }

private:
    std::size_t before_;
};

// A 40 MiB text in a 64 MiB budget: the script may hold it, the host may not
// copy it as well.
const std::string kBig = "local big = string.rep('k', 40 * 1024 * 1024)\n";

TEST(JsonMemory, ANameOrTextTheBudgetCannotHoldIsNeverCopied) {
    for (const std::string encoded : {
             "{[big] = 1}",
             "{a = {b = {[big] = true}}}",
             "{[big] = {}}",
             "{big}",
             "{a = big}",
         }) {
        SCOPED_TRACE(encoded);
        SmallRun run(64 * kMiB);
        const HeapGrowth heap;
        run.run(kBig + "local http = game:GetService('HttpService')\n"
                       "print(pcall(http.JSONEncode, http, " + encoded + "))");
        EXPECT_EQ(run.take(), (Lines{kRefused}));
        EXPECT_LT(heap.peak(), 4 * kMiB);
        EXPECT_LE(run.host->impl().budget.memoryUsed, 64 * kMiB);
    }
    // A name that fits is encoded.
    SmallRun run(64 * kMiB);
    run.run("local http = game:GetService('HttpService')\n"
            "print(#http:JSONEncode({[string.rep('k', 8 * 1024 * 1024)] = 1}))");
    EXPECT_EQ(run.take(), (Lines{"8388614"}));
}

// Making a tween copies its easing names and goals out of the script, and
// playing it copies the target's properties: each is refused before it is
// made when the budget cannot hold it.
TEST(TweenMemory, WhatTheBudgetCannotHoldIsNeverCopied) {
    struct Case {
        const char* name;
        std::string tween;               // a Tween of b made by ts
        std::size_t targetTextBytes = 0;  // b's Text, set by the host before the script runs
    };
    const Case cases[] = {
        {"goal name", "ts:Create(b, TweenInfo.new(1), {[big] = 1})"},
        {"goal text", "ts:Create(b, TweenInfo.new(1), {Text = big})"},
        {"easing style", "ts:Create(b, TweenInfo.new(1, big), {Transparency = 1})"},
        {"easing direction", "ts:Create(b, TweenInfo.new(1, 'Quad', big), {Transparency = 1})"},
        {"start text", "ts:Create(b, TweenInfo.new(1), {Text = 'x'}):Play()", 72 * kMiB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmallRun run(64 * kMiB);
        const auto block = run.model.workspace->findFirstChild("Block", false);
        if (c.targetTextBytes) block->set("Text", std::string(c.targetTextBytes, 't'));
        const HeapGrowth heap;
        run.run(kBig + "local b = workspace.Block local ts = game:GetService('TweenService')\n"
                       "print(pcall(function() " + c.tween + " end))");
        EXPECT_EQ(run.take(), (Lines{kRefused}));
        EXPECT_LT(heap.peak(), 4 * kMiB);
        EXPECT_LE(run.host->impl().budget.memoryUsed, 64 * kMiB);
        // The host goes on making tweens.
        run.run("local b = workspace.Block\n"
                "local t = game:GetService('TweenService'):Create(b, TweenInfo.new(0), {Transparency = 1})\n"
                "t.Completed:Connect(function() print(b.Transparency) end) t:Play()");
        run.tick(0.1);
        EXPECT_EQ(run.take(), (Lines{"~tick", "1"}));
    }
}

// A tween of a large text holds it once: its steps copy neither it nor its
// name, and only its end writes it to the target.
TEST(TweenMemory, StepsCopyNoGoal) {
    ScriptRun run;
    zan::ScriptHost::Impl& host = run.host->impl();
    host.budget.timeLimit = std::chrono::minutes(1);
    host.budget.frameLimit = std::chrono::minutes(1);
    constexpr std::size_t kText = 64 * kMiB;
    run.run("local b = workspace.Block b.Label = 'start'\n"
            "local t = game:GetService('TweenService'):Create(b, TweenInfo.new(1, 'Linear'),\n"
            "  {Transparency = 1, Label = string.rep('g', 64 * 1024 * 1024)})\n"
            "t.Completed:Connect(function(s) print(s, #b.Label, b.Transparency) end) t:Play()");
    const HeapGrowth heap;
    for (int i = 0; i < 50; ++i) run.tick(0.01);
    const auto block = run.model.workspace->findFirstChild("Block", false);
    EXPECT_EQ(block->string("Label", ""), "start");
    EXPECT_NEAR(block->number("Transparency", -1), 0.5, 1e-9);
    EXPECT_LT(heap.peak(), kMiB);
    run.tick(0.5);
    EXPECT_EQ(run.take().back(), "Completed\t" + std::to_string(kText) + "\t1");
    // The end wrote the one copy the target holds.
    EXPECT_LT(heap.peak(), kText + kMiB);
}

// Every change of a value makes two tweens of it, which the script keeps:
// the tweens multiply until the budget refuses more. What they keep is
// counted, so the count stays within the limit and so does the real heap,
// but for a thirty-second of it.
TEST(TweenMemory, AStormOfTweensStaysWithinTheBudget) {
    constexpr std::size_t kLimit = 16 * kMiB;
    for (const std::string storm : {
             "local obj = Instance.new('NumberValue', workspace) obj.Name = 'Storm'\n"
             "obj.Changed:Connect(function() for i = 1, 2 do\n"
             "  local t = ts:Create(obj, TweenInfo.new(1), {Value = obj.Value + i}) t:Play() keep[#keep + 1] = t\n"
             "end end)\n"
             "obj.Value = 1",
             "local obj = Instance.new('StringValue', workspace) obj.Name = 'Storm'\n"
             "obj.Changed:Connect(function() for i = 1, 2 do\n"
             "  local t = ts:Create(obj, TweenInfo.new(0.1), {Value = obj.Value:sub(i + 1) .. obj.Value:sub(1, i)})\n"
             "  t:Play() keep[#keep + 1] = t\n"
             "end end)\n"
             "obj.Value = string.rep('ab', 20000)",
         }) {
        SCOPED_TRACE(storm);
        SmallRun run(kLimit);
        zan::ScriptHost::Impl& host = run.host->impl();
        // The real heap (the host's allocations and Luau's, without the
        // allocator's own overhead) beyond what it was before the storm,
        // looked at after every change of the value.
        const auto heap = [&host] { return zantest::heapLiveBytes() + lua_totalbytes(host.state, -1); };
        const std::size_t heapBefore = heap();
        std::size_t peakHeap = 0;
        std::size_t peakUsed = 0;
        const auto look = [&] {
            const std::size_t now = heap();
            peakHeap = std::max(peakHeap, now > heapBefore ? now - heapBefore : 0);
            peakUsed = std::max(peakUsed, host.budget.memoryUsed);
        };
        run.run("local ts = game:GetService('TweenService') local keep = {}\n" + storm);
        run.model.workspace->findFirstChild("Storm", false)->Changed.connect([&](const auto&) { look(); });
        // The storm grows until the budget refuses it, however many frames
        // the scheduler spreads it over.
        const auto refused = [&run] {
            return std::count(run.lines.begin(), run.lines.end(), "Script error: not enough memory") > 0;
        };
        for (int i = 0; i < 2000 && !refused(); ++i) run.tick(1.0 / 30);
        EXPECT_TRUE(refused());
        EXPECT_LE(peakUsed, kLimit + 64 * 1024);
        EXPECT_LE(peakHeap, kLimit + kLimit / 32);
    }
}

}  // namespace

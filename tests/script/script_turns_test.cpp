// The threads and turns the host makes for scripts: they count against the
// memory budget and their backlog has a bound, the host's own work stays
// within a frame's script time, a due thread gets its turn whatever the
// backlog, a finished thread is dead, and a listener thread a script holds
// is never reused.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

#include "script/host_record.h"
#include "tests/script/script_cases.h"

namespace {

using zantest::Lines;
using zantest::ScriptRun;

// Luau that spins for the given number of seconds.
std::string spin(double seconds) {
    return "do local t = os.clock() while os.clock() - t < " + std::to_string(seconds) + " do end end ";
}

// How many of the lines contain the text.
int countLines(const Lines& lines, const std::string& text) {
    int count = 0;
    for (const std::string& line : lines) count += line.find(text) != std::string::npos;
    return count;
}

// Splits the output at its "~tick" marks: element i holds what tick i wrote
// (element 0 what came before the first tick).
std::vector<Lines> perTick(const Lines& lines) {
    std::vector<Lines> ticks(1);
    for (const std::string& line : lines) {
        if (line == "~tick") {
            ticks.emplace_back();
        } else {
            ticks.back().push_back(line);
        }
    }
    return ticks;
}

// Listeners that a tick fires make their threads at the top level, outside
// any script: those threads count too, and past the budget a fire gets no
// thread, with one error line a frame.
TEST(HostMadeThreads, ListenerThreadsStayWithinTheMemoryBudget) {
    ScriptRun run;
    constexpr std::size_t kLimit = std::size_t(16) << 20;
    run.host->impl().budget.memoryLimit = kLimit;
    // Every listener waits for good, so every fire needs a new thread.
    run.run("local rs = game:GetService('RunService') "
            "for i = 1, 2000 do rs.Heartbeat:Connect(function() task.wait(1e9) end) end");
    // The host's own small allocations past a check (a registry entry, the
    // waiting turn) may pass the limit by a few kilobytes, never more.
    constexpr std::size_t kSlack = 64 * 1024;
    for (int i = 0; i < 15; ++i) {
        run.tick(0.1);
        EXPECT_LE(run.host->impl().budget.memoryUsed, kLimit + kSlack);
    }
    const std::vector<Lines> ticks = perTick(run.take());
    int refusals = 0;
    for (const Lines& lines : ticks) {
        EXPECT_LE(lines.size(), 1u);
        refusals += countLines(lines, "Script error: not enough memory");
    }
    EXPECT_GT(refusals, 0);
}

// Once a frame's script time is used up, fires wait for a later frame; past
// the bound they are dropped instead, with one error line a frame.
TEST(WaitingTurns, PastTheBoundAFireIsDroppedWithOneLineAFrame) {
    ScriptRun run;
    run.host->impl().budget.timeLimit = std::chrono::milliseconds(200);
    run.host->impl().budget.waitingTurnLimit = 100;
    run.run("local rs = game:GetService('RunService') "
            "rs.Heartbeat:Connect(function() " + spin(0.3) + " end) "
            "for i = 1, 300 do rs.Heartbeat:Connect(function() end) end");
    for (int i = 0; i < 6; ++i) {
        run.tick(0.1);
        EXPECT_LE(run.host->pendingThreads(), 101);
    }
    int drops = 0;
    for (const Lines& lines : perTick(run.take())) {
        const int dropped = countLines(lines, zan::kTurnsDroppedMessage);
        EXPECT_LE(dropped, 1);
        drops += dropped;
    }
    EXPECT_GT(drops, 0);
}

// A crowd of listeners within the bound all get their turns, in later
// frames, however often the frame's time runs out: none is dropped.
TEST(WaitingTurns, ACrowdWithinTheBoundAllRuns) {
    ScriptRun run;
    run.host->impl().budget.timeLimit = std::chrono::milliseconds(200);
    run.run("local rs = game:GetService('RunService') "
            "rs.Heartbeat:Connect(function() " + spin(0.3) + " end) "
            "local counts = {} for i = 1, 2000 do counts[i] = 0 rs.Heartbeat:Connect(function() counts[i] += 1 end) end "
            "local report = Instance.new('BindableEvent', workspace) report.Name = 'Report' "
            "report.Event:Connect(function() local least = math.huge "
            "  for _, n in counts do least = math.min(least, n) end print('each ran twice', least >= 2) end)");
    for (int i = 0; i < 4; ++i) run.tick(0.1);
    EXPECT_EQ(countLines(run.take(), zan::kTurnsDroppedMessage), 0);
    run.model.workspace->findFirstChild("Report", false)->Event.fire({});
    EXPECT_EQ(run.take(), Lines{"each ran twice\ttrue"});
}

// A listener that spins inside a native call cannot yield at the frame's
// end: it is stopped soon after, long before its own budget would end it.
TEST(FrameBound, AListenerSpinningInsideANativeCallStopsAtTheFrameEnd) {
    for (const std::string call : {
             "string.gsub('a', 'a', function() while true do end end)",
             "table.sort({3, 2, 1}, function(a, b) while true do end end)",
             "coroutine.wrap(function() while true do end end)()",
         }) {
        SCOPED_TRACE(call);
        ScriptRun run;
        run.host->impl().budget.timeLimit = std::chrono::seconds(20);
        run.host->impl().budget.frameLimit = std::chrono::milliseconds(100);
        run.run("game:GetService('RunService').Heartbeat:Connect(function() " + call + " print('not reached') end)");
        const auto started = std::chrono::steady_clock::now();
        run.tick(0.1);
        // Its own budget would have taken 20 s; a busy machine stays far below 10.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        const Lines lines = run.take();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NE(lines[1].find(zan::kTimeoutMessage), std::string::npos) << lines[1];
        run.tick(0.1);
        run.tick(0.1);
        EXPECT_EQ(run.host->pendingThreads(), 0);
    }
}

// A script's own coroutine that the frame's end finds running, and that
// yields back to the script soon after, goes on: the script's thread is
// paused where it can be, and nothing times out.
TEST(FrameBound, AScriptsOwnCoroutineRunningAtTheFrameEndGoesOn) {
    ScriptRun run;
    run.host->impl().budget.frameLimit = std::chrono::milliseconds(20);
    run.run("task.spawn(function() "
            "  local generate = coroutine.wrap(function() while true do " + spin(0.002) + " coroutine.yield() end end) "
            "  for i = 1, 100 do generate() end print('generated') end)");
    for (int i = 0; i < 50 && run.host->pendingThreads() > 0; ++i) run.tick(0.1);
    const Lines lines = run.take();
    EXPECT_EQ(countLines(lines, "generated"), 1);
    EXPECT_EQ(countLines(lines, zan::kTimeoutMessage), 0);
}

// Stepping the tweens stops where the frame's script time runs out and goes
// on there next frame: every tween reaches its end value and Completed,
// however many frames that takes.
TEST(FrameBound, TweenSteppingGoesOnWhereTheFrameEnded) {
    ScriptRun run;
    run.host->impl().budget.timeLimit = std::chrono::minutes(1);
    run.host->impl().budget.frameLimit = std::chrono::minutes(1);
    constexpr int kTweens = 50000;
    run.run("local ts = game:GetService('TweenService') local info = TweenInfo.new(1, 'Linear') keep = {} "
            "for i = 1, " + std::to_string(kTweens) + " do local f = Instance.new('Folder', workspace) f.Value = 0 "
            "local t = ts:Create(f, info, {Value = 10}) t:Play() keep[i] = t end");
    ASSERT_EQ(run.take(), Lines{});
    // A frame far too short for all of them.
    run.host->impl().budget.timeLimit = std::chrono::milliseconds(1);
    const auto completed = [&run] {
        int count = 0;
        for (const auto& child : run.model.workspace->children()) count += child->number("Value", 0) == 10;
        return count;
    };
    run.tick(2);
    EXPECT_LT(completed(), kTweens);
    for (int i = 0; i < 100000 && completed() < kTweens; ++i) run.tick(2);
    EXPECT_EQ(completed(), kTweens);
    int playing = 0;
    for (const auto& [key, state] : run.host->impl().tweens) {
        playing += state.playing;
        if (const auto tween = state.tween.lock()) {
            EXPECT_EQ(tween->string("PlaybackState", ""), "Completed");
        }
    }
    EXPECT_EQ(playing, 0);
}

// One script that uses every frame's script time, with a backlog of turns
// that grows each frame, does not keep another script's due thread waiting
// for more than about two frames.
TEST(Fairness, ADueThreadRunsWithinTwoFramesWhateverTheBacklog) {
    ScriptRun run;
    run.host->impl().budget.timeLimit = std::chrono::milliseconds(200);
    run.run("local rs = game:GetService('RunService') "
            "for i = 1, 50 do rs.Heartbeat:Connect(function() " + spin(0.1) + " end) end");
    run.run("while true do task.wait(1) print('due') end");
    for (int i = 0; i < 12; ++i) run.tick(0.5);
    // Due at 1, 2, 3 ... seconds: at ticks 2, 4, 6 ..., each at most one late.
    const std::vector<Lines> ticks = perTick(run.take());
    int printed = 0;
    int lastPrint = 0;
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        if (countLines(ticks[i], "due") == 0) continue;
        ++printed;
        EXPECT_LE(static_cast<int>(i) - lastPrint, 3) << "tick " << i;
        lastPrint = static_cast<int>(i);
    }
    EXPECT_GE(printed, 4);
}

// Threads that wait a frame at a time and together take more than a frame
// do not keep the threads and turns that had to wait from ever running.
TEST(Fairness, WaitingTurnsRunWhateverTheDueThreads) {
    ScriptRun run;
    run.host->impl().budget.frameLimit = std::chrono::milliseconds(40);
    run.run("for i = 1, 20 do task.spawn(function() while true do " + spin(0.004) + " task.wait() end end) end "
            "task.spawn(function() print('waited') end)");
    int waited = countLines(run.take(), "waited");
    for (int i = 0; i < 30 && waited == 0; ++i) {
        run.tick(0.1);
        waited += countLines(run.take(), "waited");
    }
    EXPECT_EQ(waited, 1) << "the turn that had to wait ran";
}

// Tweens that a frame had no time for lose none of it: once a frame has
// time for all of them, each is where the clock says.
TEST(FrameBound, TweensAFrameDidNotReachCatchUp) {
    ScriptRun run;
    run.host->impl().budget.timeLimit = std::chrono::minutes(1);
    run.host->impl().budget.frameLimit = std::chrono::minutes(1);
    constexpr int kTweens = 20000;
    run.run("local ts = game:GetService('TweenService') local info = TweenInfo.new(10, 'Linear') keep = {} "
            "for i = 1, " + std::to_string(kTweens) + " do local f = Instance.new('Folder', workspace) f.Value = 0 "
            "local t = ts:Create(f, info, {Value = 10}) t:Play() keep[i] = t end");
    ASSERT_EQ(run.take(), Lines{});
    run.host->impl().budget.frameLimit = std::chrono::milliseconds(1);
    for (int i = 0; i < 3; ++i) run.tick(1);
    run.host->impl().budget.frameLimit = std::chrono::minutes(1);
    run.tick(0);
    int atTheClock = 0;
    for (const auto& child : run.model.workspace->children())
        atTheClock += std::abs(child->number("Value", 0) - 3) < 1e-9;
    EXPECT_EQ(atTheClock, kTweens);
}

// A thread that finished is dead, wherever it ran: its status says so and a
// resume fails, instead of calling what it returned.
TEST(FinishedThreads, AreDead) {
    const Lines dead{"dead\tfalse\tcannot resume dead coroutine"};
    zantest::expectCases({
        {"local co task.spawn(function() co = coroutine.running() return print end) "
         "print(coroutine.status(co), coroutine.resume(co))",
         dead},
        {"local co local e = Instance.new('BindableEvent') "
         "e.Event:Connect(function() co = coroutine.running() return print end) e:Fire() "
         "print(coroutine.status(co), coroutine.resume(co))",
         dead},
        {"local co task.delay(0, function() co = coroutine.running() return print end) task.wait() task.wait() "
         "print(coroutine.status(co), coroutine.resume(co))",
         {"~tick", "~tick", dead[0]},
         {0.1, 0.1}},
        {"local co task.spawn(function() co = coroutine.running() task.wait() return print end) task.wait() task.wait() "
         "print(coroutine.status(co), coroutine.resume(co))",
         {"~tick", "~tick", dead[0]},
         {0.1, 0.1}},
        // Resumed early by the script, the thread waits twice; the first wake
        // ends it, and the second must not call what it returned.
        {"local co task.spawn(function() co = coroutine.running() task.wait(0) task.wait(0) "
         "return function() print('called') end end) coroutine.resume(co) print('resumed')",
         {"resumed", "~tick", "~tick"},
         {0.1, 0.1}},
    });
}

// A listener thread a script took a handle to is not reused for the next
// listener: resuming the old handle never wakes that listener.
TEST(HandedOutThreads, AreNeverReusedByTheNextListener) {
    ScriptRun run;
    run.run("local e = Instance.new('BindableEvent') local held "
            "e.Event:Connect(function(first) if first then held = coroutine.running() return end "
            "  task.wait(2) print('woke') end) "
            "e:Fire(true) "
            "task.delay(0.5, function() if coroutine.status(held) == 'suspended' then coroutine.resume(held) end end) "
            "e:Fire(false)");
    for (int i = 0; i < 10; ++i) run.tick(0.25);
    const std::vector<Lines> ticks = perTick(run.take());
    ASSERT_EQ(ticks.size(), 11u);
    for (std::size_t i = 0; i < ticks.size(); ++i) EXPECT_EQ(ticks[i], i == 8 ? Lines{"woke"} : Lines{}) << i;
}

}  // namespace

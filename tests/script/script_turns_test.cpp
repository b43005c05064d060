// The threads and turns the host makes for scripts: they count against the
// memory budget and their backlog has a bound, the host's own work stays
// within a frame's script time, a due thread gets its turn whatever the
// backlog, a finished thread is dead, and a listener thread a script holds
// is never reused.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "script/host_record.h"
#include "tests/script/script_cases.h"

namespace {

using zantest::countLines;
using zantest::Lines;
using zantest::ScriptRun;

// Luau that spins for the given number of seconds.
std::string spin(double seconds) {
    return "do local t = os.clock() while os.clock() - t < " + std::to_string(seconds) + " do end end ";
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
    run.host->impl().budget.frameLimit = std::chrono::milliseconds(200);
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
    // One script spins through every frame; the crowd is another's. The
    // crowd is connected in one run, whatever the machine's speed, before
    // the budgets are cut short.
    run.host->impl().budget.timeLimit = std::chrono::minutes(1);
    run.host->impl().budget.frameLimit = std::chrono::minutes(1);
    run.run("game:GetService('RunService').Heartbeat:Connect(function() " + spin(0.3) + " end)");
    run.run("local rs = game:GetService('RunService') "
            "local counts = {} for i = 1, 2000 do counts[i] = 0 rs.Heartbeat:Connect(function() counts[i] += 1 end) end "
            "local report = Instance.new('BindableEvent', workspace) report.Name = 'Report' "
            "report.Event:Connect(function() local least = math.huge "
            "  for _, n in counts do least = math.min(least, n) end print('each ran twice', least >= 2) end)");
    const std::shared_ptr<zan::Instance> report = run.model.workspace->findFirstChild("Report", false);
    ASSERT_TRUE(report);
    run.host->impl().budget.timeLimit = std::chrono::milliseconds(200);
    run.host->impl().budget.frameLimit = std::chrono::milliseconds(200);
    // The report waits behind a run the last frame paused, if any; it is
    // asked for again each frame until every listener has run twice, which
    // takes more frames where the machine is slow.
    for (int i = 0; i < 1000 && countLines(run.lines, "each ran twice\ttrue") == 0; ++i) {
        report->Event.fire({});
        run.tick(0.1);
    }
    const Lines lines = run.take();
    EXPECT_EQ(countLines(lines, zan::kTurnsDroppedMessage), 0);
    EXPECT_GE(countLines(lines, "each ran twice\ttrue"), 1);
}

// Work that the host cannot pause where the frame's script time runs out
// (inside a metamethod, a coroutine of the script's own, a native call's
// callback, a data store transform) goes on until it is done: only the
// thread's own limit cuts a run short, alone or after another script has
// used most of the frame.
TEST(FrameBound, WorkTheHostCannotPauseIsNeverCutBeforeItsOwnLimit) {
    const std::string work = spin(0.1);
    const std::vector<std::string> constructs = {
        "local p = setmetatable({}, {__index = function() " + work + " return 'done' end}) print(p.anything)",
        "local g = coroutine.wrap(function() " + work + " coroutine.yield('done') end) print(g())",
        "local first = true table.sort({3, 2, 1}, function(a, b) if first then first = false " + work +
            " end return a < b end) print('done')",
        "print((string.gsub('a', 'a', function() " + work + " return 'done' end)))",
        "game:GetService('DataStoreService'):GetDataStore('s'):UpdateAsync('k', function() " + work +
            " return 1 end) print('done')",
    };
    for (const std::string& construct : constructs) {
        for (const bool beside : {false, true}) {
            SCOPED_TRACE(construct + (beside ? " beside a script using most of the frame" : " alone"));
            ScriptRun run;
            run.host->impl().budget.frameLimit = std::chrono::milliseconds(20);
            if (beside) {
                run.run("game:GetService('RunService').Heartbeat:Connect(function() " + spin(0.016) + " end)");
            }
            run.run("local once = false game:GetService('RunService').Heartbeat:Connect(function() "
                    "if once then return end once = true " + construct + " end)");
            for (int i = 0; i < 20 && countLines(run.lines, "done") == 0; ++i) run.tick(0.1);
            const Lines lines = run.take();
            EXPECT_EQ(countLines(lines, "done"), 1);
            EXPECT_EQ(countLines(lines, "Script error"), 0);
        }
    }
}

// Code that spins where the host cannot pause it is stopped by its own
// limit, not before.
TEST(FrameBound, SpinningWhereTheHostCannotPauseEndsAtItsOwnLimit) {
    for (const std::string call : {
             "string.gsub('a', 'a', function() while true do end end)",
             "coroutine.wrap(function() while true do end end)()",
         }) {
        SCOPED_TRACE(call);
        ScriptRun run;
        run.host->impl().budget.timeLimit = std::chrono::milliseconds(500);
        run.host->impl().budget.frameLimit = std::chrono::milliseconds(20);
        run.run("game:GetService('RunService').Heartbeat:Connect(function() " + call + " print('not reached') end)");
        // Where a busy machine has used up the first frame's script time,
        // the listener waits for a later frame: the tick it runs in lasts
        // the thread's whole limit.
        auto tickTook = std::chrono::steady_clock::duration::zero();
        for (int i = 0; i < 100; ++i) {
            const auto started = std::chrono::steady_clock::now();
            run.tick(0.1);
            tickTook = std::chrono::steady_clock::now() - started;
            if (countLines(run.lines, zan::kTimeoutMessage) > 0) break;
        }
        EXPECT_GE(tickTook, std::chrono::milliseconds(500));
        Lines lines;
        for (const std::string& line : run.take()) {
            if (line != "~tick") lines.push_back(line);
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(zan::kTimeoutMessage), std::string::npos) << lines[0];
    }
}

// A run is never seen half done by other script code: the host may pause
// it for a frame, but until it yields nothing else runs, neither a thread
// due in the same tick nor a listener that the program fires meanwhile.
TEST(RunToYield, NoOtherScriptSeesARunHalfDone) {
    for (const bool fired : {false, true}) {
        SCOPED_TRACE(fired ? "a listener fired between the ticks" : "a thread due in the same tick");
        ScriptRun run;
        run.host->impl().budget.frameLimit = std::chrono::milliseconds(20);
        run.run("task.wait(0.1) workspace.Block.Transparency = 0.5 " + spin(0.2) + " workspace.Block.Transparency = 1");
        const std::string read = "local t = workspace.Block.Transparency print(t > 0, t == 1)";
        if (fired) {
            run.run("local e = Instance.new('BindableEvent', workspace) e.Name = 'Read' e.Event:Connect(function() " +
                    read + " end)");
        } else {
            run.run("task.wait(0.1) " + read);
        }
        run.tick(0.1);
        ASSERT_EQ(run.host->impl().pausedRun.has_value(), true) << "the writer's run was paused";
        if (fired) run.model.workspace->findFirstChild("Read", false)->Event.fire({});
        for (int i = 0; i < 50 && countLines(run.lines, "true") == 0; ++i) run.tick(0.1);
        Lines printed;
        for (const std::string& line : run.take()) {
            if (line != "~tick") printed.push_back(line);
        }
        EXPECT_EQ(printed, Lines{"true\ttrue"});
    }
}

// One script's flood of turns, or its runs that overrun the frame, cost
// that script: another script's Heartbeat listener runs every frame (a
// frame late at most) and is never dropped, and its once-a-second loop
// keeps its time. The frame's script time is long beside what a busy
// machine may keep the test from running, and each flooding listener's
// run short beside the frame, so that what is left of a paused one never
// takes a frame whole.
TEST(Fairness, AFloodingScriptCostsOnlyItself) {
    const std::vector<std::string> floods = {
        // More Heartbeat listeners than may wait, each spinning.
        "for i = 1, 150 do game:GetService('RunService').Heartbeat:Connect(function() " + spin(0.005) + " end) end",
        // A Heartbeat listener that overruns every frame where it cannot be paused.
        "game:GetService('RunService').Heartbeat:Connect(function() "
        "string.gsub('a', 'a', function() " + spin(0.15) + " end) end)",
    };
    for (const std::string& flood : floods) {
        SCOPED_TRACE(flood);
        ScriptRun run;
        run.host->impl().budget.frameLimit = std::chrono::milliseconds(100);
        run.host->impl().budget.waitingTurnLimit = 100;
        run.run(flood);
        run.run("local frames = 0 game:GetService('RunService').Heartbeat:Connect(function() frames += 1 "
                "workspace.Block:SetAttribute('frames', frames) end) "
                "while true do task.wait(1) print('second') end");
        const auto frames = [&run] {
            const auto& attributes = run.model.workspace->findFirstChild("Block", false)->attributes();
            const auto found = attributes.find("frames");
            return found == attributes.end() ? 0.0 : std::get<double>(found->second);
        };
        std::vector<int> seconds;
        for (int i = 1; i <= 60; ++i) {
            run.tick(0.1);
            if (countLines(run.take(), "second") > 0) seconds.push_back(i);
            EXPECT_GE(frames(), i - 1) << "tick " << i;
        }
        // Due a second after it last ran by the script clock (ten ticks, or
        // eleven where the sum of the steps falls short); a tick late at most.
        ASSERT_GE(seconds.size(), 5u);
        for (std::size_t i = 0; i < seconds.size(); ++i) {
            EXPECT_LE(seconds[i] - (i == 0 ? 0 : seconds[i - 1]), 12) << "print " << i;
        }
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
    // Each frame goes on at least one call of the generator, however little
    // of the frame a busy machine leaves it.
    for (int i = 0; i < 1000 && run.host->pendingThreads() > 0; ++i) run.tick(0.1);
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
    constexpr int kTweens = 20000;
    run.run("local ts = game:GetService('TweenService') local info = TweenInfo.new(1, 'Linear') keep = {} "
            "for i = 1, " + std::to_string(kTweens) + " do local f = Instance.new('Folder', workspace) f.Value = 0 "
            "local t = ts:Create(f, info, {Value = 10}) t:Play() keep[i] = t end");
    ASSERT_EQ(run.take(), Lines{});
    // A frame far too short for all of them.
    run.host->impl().budget.frameLimit = std::chrono::milliseconds(1);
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
    run.host->impl().budget.frameLimit = std::chrono::milliseconds(200);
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

namespace {

// A frame after a long pause of the program (stopped, or the machine asleep)
// gives the scripts no more time than a slow frame would: a hungry script
// cannot hold that frame for as long as the pause lasted.
TEST(FrameBound, ALongPauseDoesNotLengthenTheNextFrame) {
    ScriptRun run;
    zan::ScriptBudget& budget = run.host->impl().budget;
    budget.frameLimit = std::chrono::milliseconds(20);
    budget.frameEndedAt -= std::chrono::seconds(30);
    zan::endFrame(budget);
    EXPECT_LE(budget.frameBudget(), zan::kMostFrameScriptTime);
    EXPECT_GE(budget.frameBudget(), std::chrono::milliseconds(20));
}

}  // namespace

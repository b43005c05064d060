// Tweens stepped by the host's tick, and the easing curves.
#include <gtest/gtest.h>

#include <cmath>

#include "script/easing.h"
#include "script/host_record.h"
#include "tests/script/script_cases.h"

namespace {

using zantest::Lines;
using zantest::ScriptRun;

// A NumberValue "V" at 0 whose changes are printed, and `tween(info, goals)`.
const std::string kSetup =
    "local v = Instance.new('NumberValue') v.Value = 0 "
    "v.Changed:Connect(function(p) if p == 'Value' then print(v.Value) end end) "
    "local ts = game:GetService('TweenService') "
    "local function tween(info, goals) local t = ts:Create(v, info, goals or {Value = 10}) "
    "t.Completed:Connect(function(s) print(s, t.PlaybackState) end) return t end ";

// The Part "Block" as b, and the TweenService as ts.
const std::string kQuiet = "local b = workspace.Block local ts = game:GetService('TweenService') ";

TEST(TweenInfo, DefaultsAndArguments) {
    zantest::expectCases({
        {"local i = TweenInfo.new() print(i.Time, i.EasingStyle, i.EasingDirection, i.RepeatCount, i.Reverses, "
         "i.DelayTime) i.Time = 3 print(i.Time, getmetatable(i))",
         {"1\tQuad\tOut\t0\tfalse\t0", "3\tnil"}},
        {"local i = TweenInfo.new(2, 5, 'In', 3, 1, -1) print(i.Time, i.EasingStyle, i.EasingDirection, "
         "i.RepeatCount, i.Reverses, i.DelayTime)",
         {"2\tQuad\tIn\t3\ttrue\t-1"}},
        {"TweenInfo.new('x')", {"Script error: test:1: invalid argument #1 to 'new' (number expected, got string)"}},
        {"workspace.Block:Create(workspace.Block, {}, {})",
         {"Script error: test:1: Create is only valid on TweenService"}},
        {"game:GetService('TweenService'):Create(workspace.Block, {}, 5)",
         {"Script error: test:1: invalid argument #4 to 'Create' (table expected, got number)"}},
        {"local t = game:GetService('TweenService'):Create(workspace.Block, {}, {}) "
         "print(t.Name, t.ClassName, t.Parent, t.PlaybackState) workspace.Block:Play() workspace.Block:Resume()",
         {"Tween\tTween\tnil\tBegin"}},
    });
}

TEST(Tweens, StepAtEachTick) {
    zantest::expectCases({
        {kSetup + "tween(TweenInfo.new(1, 'Linear')):Play()",
         {"~tick", "2.5", "~tick", "5", "~tick", "7.5", "~tick", "10", "Completed\tCompleted", "~tick"},
         {0.25, 0.25, 0.25, 0.25, 0.25}},
        // A delay holds the start value; time 0 jumps to the goal once the delay has passed.
        {kSetup + "tween(TweenInfo.new(0, 'Linear', 'In', 0, false, 0.5)):Play()",
         {"~tick", "~tick", "~tick", "10", "Completed\tCompleted"},
         {0.25, 0.25, 0.25}},
        // Repeating jumps back to the start; reversing runs back.
        {kSetup + "tween(TweenInfo.new(1, 'Linear', 'In', 1)):Play()",
         {"~tick", "5", "~tick", "0", "~tick", "5", "~tick", "10", "Completed\tCompleted"},
         {0.5, 0.5, 0.5, 0.5}},
        {kSetup + "tween(TweenInfo.new(1, 'Linear', 'In', 0, true)):Play()",
         {"~tick", "5", "~tick", "10", "~tick", "5", "~tick", "0", "Completed\tCompleted"},
         {0.5, 0.5, 0.5, 0.5}},
        // Back overshoots; a string goal switches once the curve reaches 1,
        // which an overshooting curve does before the end.
        {kQuiet + "b.Label = 'a' ts:Create(b, TweenInfo.new(1, 'Back', 'Out'), {Transparency = 10, Label = 'b'}):Play() "
                  "task.wait(0.3) print(b.Transparency > 10, b.Label) task.wait(1) print(b.Transparency, b.Label)",
         {"~tick", "~tick", "true\tb", "~tick", "10\tb"},
         {0.2, 0.5, 1}},
        // A text goal switches back to its start when the next pass begins.
        {kQuiet + "b.Label = 'a' b.Changed:Connect(function(p) if p == 'Label' then print(b.Label) end end) "
                  "local t = ts:Create(b, TweenInfo.new(1, 'Back', 'Out', 1), {Label = 'b'}) "
                  "t.Completed:Connect(print) t:Play()",
         {"~tick", "b", "~tick", "a", "~tick", "b", "~tick", "Completed"},
         {0.5, 0.5, 0.5, 0.5}},
        // Sine In never quite reaches its goal, so a boolean goal never switches.
        {kQuiet + "ts:Create(b, TweenInfo.new(1, 'Sine', 'In'), {Transparency = 1, Flag = true}):Play() "
                  "task.wait(2) print(b.Transparency < 1, b.Flag)",
         {"~tick", "~tick", "true\tnil"},
         {1.5, 1}},
        {kSetup + "tween(TweenInfo.new(1, 'Linear', 'In', -1)):Play()",
         {"~tick", "5", "~tick", "0", "~tick", "5"},
         {0.5, 0.5, 100.5}},
    });
}

TEST(Tweens, PlayPauseCancelResume) {
    zantest::expectCases({
        {kSetup + "local t = tween(TweenInfo.new(1, 'Linear')) t:Play() task.wait() t:Play() task.wait() t:Pause() "
                  "print(t.PlaybackState) task.wait() t:Resume() task.wait() task.wait() t:Resume()",
         {"~tick", "2.5", "~tick", "5", "Paused", "~tick", "~tick", "7.5", "~tick", "10", "Completed\tCompleted",
          // The final frame again: the value is unchanged, only Completed fires.
          "~tick", "Completed\tCompleted"},
         {0.25, 0.25, 0.25, 0.25, 0.25, 0.25}},
        // Play after Pause starts over from the current value.
        {kSetup + "local t = tween(TweenInfo.new(1, 'Linear')) t:Play() task.wait() t:Pause() t:Play()",
         {"~tick", "5", "~tick", "7.5"},
         {0.5, 0.5}},
        {kSetup + "local t = tween(TweenInfo.new(1, 'Linear')) t:Play() task.wait() t:Cancel() "
                  "print(t.PlaybackState, v.Value)",
         {"~tick", "5", "Cancelled\t5", "~tick"},
         {0.5, 1}},
        {kSetup + "local t = tween(TweenInfo.new(1, 'Linear'), {}) t:Resume() print(t.PlaybackState)", {"Begin"}},
    });
}

// Create keeps only the goals whose keys are strings and ignores further
// arguments; an info table's own code, which may make tweens itself, runs
// inside Create, and its errors reach the caller.
TEST(Tweens, CreateTakesOddArguments) {
    zantest::expectCases({
        {kQuiet + "print(pcall(ts.Create, ts, b, TweenInfo.new()))",
         {"false\tmissing argument #4 to 'Create' (table expected)"}},
        {kQuiet + "local goals = {[1] = 5, [true] = 1, [b] = 2, [2.5] = 3, Transparency = 1} "
                  "ts:Create(b, TweenInfo.new(0), goals, 'extra'):Play() "
                  "task.wait() print(b.Transparency, (pcall(function() return b['1'] end)))",
         {"~tick", "1\tfalse"},
         {0.1}},
        {kQuiet + "local info = setmetatable({}, {__index = function(_, k) if k == 'EasingStyle' then "
                  "  ts:Create(b, TweenInfo.new(), {Transparency = 1}) return string.rep('s', 1e6) end end}) "
                  "local t = ts:Create(b, info, setmetatable({Transparency = 1, Parent = workspace}, {__mode = 'v'})) "
                  "t:Play() print(t.PlaybackState)",
         {"Playing"}},
        {kQuiet + "local info = setmetatable({}, {__index = function(_, k) error('no ' .. k) end}) "
                  "print(pcall(ts.Create, ts, b, info, {}))",
         {"false\ttest:1: no Time"}},
    });
}

TEST(Tweens, AnUnreferencedTweenStopsAndReleasesItsTarget) {
    ScriptRun run;
    run.run(kQuiet + "ts:Create(b, TweenInfo.new(1), {Transparency = 1}):Play()");
    lua_gc(run.host->impl().state, LUA_GCCOLLECT, 0);
    EXPECT_EQ(run.host->impl().tweens.size(), 1u);
    run.tick(0.5);
    EXPECT_TRUE(run.host->impl().tweens.empty());
    EXPECT_EQ(run.model.workspace->findFirstChild("Block", false)->number("Transparency", -1), 0);
}

TEST(Tweens, ATweenCreatedDuringTheStepStartsAtTheNextTick) {
    ScriptRun run;
    // Every change of the tweened value makes a new tween of that value.
    run.run(kQuiet + "local all = {} "
                     "local function play() all[#all + 1] = ts:Create(b, TweenInfo.new(1), {Transparency = 1}) "
                     "all[#all]:Play() end "
                     "b.Changed:Connect(play) play()");
    ASSERT_EQ(run.host->impl().tweens.size(), 1u);
    // Each tick steps the tweens it began with, and each of their changes adds one.
    run.tick(0.1);
    EXPECT_EQ(run.host->impl().tweens.size(), 2u);
    run.tick(0.1);
    EXPECT_EQ(run.host->impl().tweens.size(), 4u);
}

TEST(Easing, CurvesAtTheirKeyPoints) {
    using zan::gui::ease;
    struct Point {
        const char* style;
        const char* direction;
        double x;
        double expected;
    };
    const Point points[] = {
        {"Linear", "In", 0.3, 0.3},
        {"Quad", "In", 0.5, 0.25},
        {"Quad", "Out", 0.5, 0.75},
        {"Quad", "InOut", 0.25, 0.125},
        {"Quad", "Sideways", 0.75, 0.875},
        {"Cubic", "In", 0.5, 0.125},
        {"Quart", "Out", 0.5, 0.9375},
        {"Quint", "In", 0.5, 0.03125},
        {"Exponential", "In", 0, 0},
        {"Exponential", "In", 1, 1},
        {"Circular", "In", 1, 1},
        {"Elastic", "Out", 1, 1},
        {"Elastic", "In", 0, 0},
        {"Bounce", "Out", 0.2, 7.5625 * 0.04},
        {"Bounce", "Out", 1, 1},
        {"Bounce", "In", 0, 0},
        {"Bounce", "InOut", 0.5, 0.5},
        {"Nope", "Out", 0.4, 0.4},
        {"Quad", "In", -2, 0},
        {"Quad", "In", 7, 1},
    };
    for (const Point& p : points) {
        SCOPED_TRACE(std::string(p.style) + " " + p.direction + " " + std::to_string(p.x));
        EXPECT_NEAR(ease(p.style, p.direction, p.x), p.expected, 1e-12);
    }
    // The short pi leaves Sine In just below 1, Back In likewise.
    EXPECT_LT(ease("Sine", "In", 1), 1.0);
    EXPECT_NEAR(ease("Sine", "In", 1), 1.0, 1e-14);
    EXPECT_LT(ease("Back", "In", 1), 1.0);
    EXPECT_GT(ease("Back", "Out", 0.5), 1.0);
    EXPECT_LT(ease("Elastic", "In", 0.85), 0.0);
    EXPECT_EQ(ease("Sine", "Out", 1), 1.0);
}

}  // namespace

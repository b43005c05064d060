// The player's local scripts run on the session's clock: a frame advances
// them by its real step, whatever the frame rate.
#include <gtest/gtest.h>

#include <string>

#include "client/frame_clock.h"
#include "client/gui/gui.h"
#include "core/json.h"

namespace {

TEST(GuiClock, ScriptsWaitInRealTimeWhateverTheFrameRate) {
    guiclient::Gui gui;
    gui.load(zan::Json::parse(R"({"t": "gui", "tree": {"c": "PlayerGui", "n": "PlayerGui", "k": [
        {"c": "ScreenGui", "n": "Main", "k": [
          {"c": "TextLabel", "n": "Label", "p": {"Text": "waiting"}, "k": [
            {"c": "LocalScript", "n": "Wait", "p": {"Source": "task.wait(0.25) script.Parent.Text = 'woke'"}}]}]}]}})"),
             "Alice");
    const auto label = gui.playerGui->findFirstChild("Label", true);
    ASSERT_TRUE(label);
    FrameClock frame;
    frame.width = 320;
    frame.height = 200;
    // Ten frames a second: the wait is over after the third.
    for (int i = 1; i <= 2; ++i) {
        frame.now = 0.1 * i;
        frame.step();
        gui.update(frame.dt, frame.width, frame.height);
    }
    EXPECT_EQ(label->string("Text", ""), "waiting");
    frame.now = 0.3;
    frame.step();
    gui.update(frame.dt, frame.width, frame.height);
    EXPECT_EQ(label->string("Text", ""), "woke");
}

}  // namespace

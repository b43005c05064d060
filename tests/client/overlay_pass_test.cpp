// The 2D overlay pass: the screen GUI, the crosshair while the mouse looks
// around, and the state the pass leaves for the next frame.
#include <gtest/gtest.h>

#include <SDL_opengl.h>

#include <cmath>
#include <vector>

#include "client/draw/primitives.h"
#include "client/overlay_pass.h"
#include "gui/layout.h"
#include "tests/gui/gui_tree.h"
#include "tests/support/gl_window.h"

namespace {

class OverlayPass : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.ok()) << SDL_GetError();
        frame.width = gl.width();
        frame.height = gl.height();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
    }
    // Lit pixels around the centre, where the 4 x 4 crosshair goes.
    int litAtCentre() const { return gl.litPixels(frame.width / 2 - 4, frame.height / 2 - 4, 8, 8, 3 * 200); }

    GlWindow gl{321, 201};
    FrameClock frame;
    MazeRound maze;
    guiclient::Gui gui;
    social::Hud hud;
};

TEST_F(OverlayPass, CrosshairWhileTheMouseIsLockedOutsideMazePlay) {
    drawOverlayPass(frame, true, maze, {}, gui, hud, "Ann");
    EXPECT_EQ(litAtCentre(), 16);
    // Four pixels from (W / 2 - 2, H / 2 - 2), white at 0.85 over black.
    EXPECT_EQ(gl.pixel(158, 98), (std::array<int, 3>{217, 217, 217}));
    EXPECT_EQ(gl.pixel(161, 101), (std::array<int, 3>{217, 217, 217}));
    EXPECT_EQ(gl.pixel(157, 98), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(gl.pixel(162, 101), (std::array<int, 3>{0, 0, 0}));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(OverlayPass, NoCrosshairUnlockedOrInMazePlay) {
    drawOverlayPass(frame, false, maze, {}, gui, hud, "Ann");
    EXPECT_EQ(litAtCentre(), 0);
    maze.mode = "maze";
    drawOverlayPass(frame, true, maze, {}, gui, hud, "Ann");
    EXPECT_EQ(litAtCentre(), 0);
    maze.mode = "lobby";
    drawOverlayPass(frame, true, maze, {}, gui, hud, "Ann");
    EXPECT_EQ(litAtCentre(), 16);
}

// Items are clipped to their inherited clip, and the hovered button is the
// first interactive instance of the hovered list. (The overlay's buttons
// take the top-left corner above them.)
TEST_F(OverlayPass, ScreenGuiIsClippedAndShadesTheHoveredButton) {
    using zan::test::node;
    using zan::test::px;
    gui.playerGui = zan::Instance::create("PlayerGui", "");
    const auto screen = node("ScreenGui", "S", gui.playerGui);
    const auto clip = node("Frame", "Clip", screen,
                           {{"Position", px(10, 60)}, {"Size", px(50, 50)}, {"ClipsDescendants", true},
                            {"BackgroundTransparency", 1.0}});
    node("Frame", "Red", clip, {{"Size", px(200, 200)}, {"BackgroundColor3", zan::Color3{1, 0, 0}}});
    const auto label = node("TextLabel", "Label", screen,
                            {{"Position", px(100, 100)}, {"Size", px(40, 40)}, {"Text", std::string()}});
    const auto button = node("TextButton", "Button", screen,
                             {{"Position", px(100, 100)}, {"Size", px(40, 40)}, {"Text", std::string()},
                              {"BackgroundColor3", zan::Color3{1, 1, 1}}});
    gui.items = zan::gui::layout(gui.playerGui, frame.width, frame.height, true, false);
    gui.hovered = {label, button};
    frame.now = 2.25;
    drawOverlayPass(frame, false, maze, {}, gui, hud, "Ann");
    EXPECT_EQ(gl.pixel(30, 80), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(gl.pixel(80, 80), (std::array<int, 3>{0, 0, 0}));  // the red frame beyond its clip
    EXPECT_NEAR(gl.pixel(120, 120)[1], 230, 1);                   // the hovered button, shaded
    EXPECT_EQ(gui.clock, 2.25);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

// A clip from a hostile layout, far outside the window or no number at all,
// is cut to the window's range before it becomes the scissor's integers.
TEST_F(OverlayPass, ClipsFarBeyondTheWindowAreCutBeforeTheyBecomeIntegers) {
    struct Case {
        const char* what;
        double clipX, clipY, clipW, clipH;
        int red;  // red pixels of the window
    };
    const int all = frame.width * frame.height;
    for (const Case& c : std::vector<Case>{{"around the window", -1e18, -1e18, 3e18, 3e18, all},
                                           {"left part, from far away", -0x1p40, -1e9, 0x1p40 + 160, 2e9, 160 * 201},
                                           {"far to the right", 1e18, 0, 1e18, 1e18, 0},
                                           {"infinite", -HUGE_VAL, -HUGE_VAL, HUGE_VAL, HUGE_VAL, 0},
                                           {"no number", NAN, 0, 100, 100, 0}}) {
        SCOPED_TRACE(c.what);
        glClear(GL_COLOR_BUFFER_BIT);
        gui.playerGui = zan::Instance::create("PlayerGui", "");
        zan::gui::Item item;
        item.inst = zan::Instance::create("Frame", "Red");
        item.inst->set("BackgroundColor3", zan::Color3{1, 0, 0});
        item.w = frame.width;
        item.h = frame.height;
        item.clipped = true;
        item.clipX = c.clipX;
        item.clipY = c.clipY;
        item.clipW = c.clipW;
        item.clipH = c.clipH;
        gui.items = {item};
        gui.drawScreen(frame.width, frame.height, frame.now);
        mazeHud::flushText();
        int red = 0;
        for (const auto& pixel : gl.region(0, 0, frame.width, frame.height))
            if (pixel == std::array<int, 3>{255, 0, 0}) ++red;
        EXPECT_EQ(red, c.red);
    }
}

}  // namespace

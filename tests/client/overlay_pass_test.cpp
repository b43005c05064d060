// The 2D overlay pass: the crosshair while the mouse looks around, and the
// state the pass leaves for the next frame.
#include <gtest/gtest.h>

#include <SDL_opengl.h>

#include "client/overlay_pass.h"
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
};

TEST_F(OverlayPass, CrosshairWhileTheMouseIsLockedOutsideMazePlay) {
    drawOverlayPass(frame, true, maze, {});
    EXPECT_EQ(litAtCentre(), 16);
    // Four pixels from (W / 2 - 2, H / 2 - 2), white at 0.85 over black.
    EXPECT_EQ(gl.pixel(158, 98), (std::array<int, 3>{217, 217, 217}));
    EXPECT_EQ(gl.pixel(161, 101), (std::array<int, 3>{217, 217, 217}));
    EXPECT_EQ(gl.pixel(157, 98), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(gl.pixel(162, 101), (std::array<int, 3>{0, 0, 0}));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(OverlayPass, NoCrosshairUnlockedOrInMazePlay) {
    drawOverlayPass(frame, false, maze, {});
    EXPECT_EQ(litAtCentre(), 0);
    maze.mode = "maze";
    drawOverlayPass(frame, true, maze, {});
    EXPECT_EQ(litAtCentre(), 0);
    maze.mode = "lobby";
    drawOverlayPass(frame, true, maze, {});
    EXPECT_EQ(litAtCentre(), 16);
}

}  // namespace

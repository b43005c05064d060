// The maze mode's HUD: its title for every phase, the shadow's bar, the
// panel's place, and on screen the lives, the crosshair with its hit
// marker and the lobby's hint.
#include <gtest/gtest.h>

#include <SDL_opengl.h>

#include "client/draw/primitives.h"
#include "client/hud/maze_hud.h"
#include "tests/client/hud/expect_colour.h"
#include "tests/support/gl_window.h"

namespace {

using Rgb = std::array<int, 3>;

// Blended colours may round either way.
struct Title {
    const char* mode;
    int round, countdown;
    bool escape, ending, spectating;
    const char* expected;
};

TEST(MazeHudTitle, NamesThePhaseThatAppliesFirst) {
    for (const Title& t : {
             Title{"maze", 2, 15, false, false, false, "RONDA 2 - SALIDA 15 S"},
             Title{"maze", 2, 15, true, true, false, "RONDA 2 - SIGUIENTE EN 15 S"},
             Title{"maze", 2, 15, true, false, false, "RONDA 2 - BUS SALE EN 15 S"},
             Title{"bus", 4, 9, false, false, false, "RONDA 4 - LLEGADA EN 9 S"},
             Title{"escaped", 4, 9, false, false, true, "RONDA 4 - A SALVO 9 S"},
             Title{"lobby", 5, 30, false, false, true, "RONDA 5 - ESPECTADOR 30 S"},
             Title{"lobby", 5, 30, false, false, false, "RONDA 5 - LOBBY 30 S"},
             Title{"Lobby", 5, 30, false, false, true, "RONDA 5 - SALIDA 30 S"},
             Title{"maze ", -1, -5, false, false, false, "RONDA -1 - SALIDA -5 S"},
         }) {
        EXPECT_EQ(mazeHud::titleLine(t.mode, t.round, t.countdown, t.escape, t.ending, t.spectating), t.expected);
    }
}

TEST(MazeHudBar, ShadowFillIsClampedToTheBar) {
    EXPECT_EQ(mazeHud::shadowFill(0), 0);
    EXPECT_EQ(mazeHud::shadowFill(-20), 0);
    EXPECT_EQ(mazeHud::shadowFill(80), 0.5);
    EXPECT_EQ(mazeHud::shadowFill(400), 1);
}

TEST(MazeHudPanel, CentredAtMost400Wide) {
    EXPECT_EQ(mazeHud::topPanel(300).x, 12);
    EXPECT_EQ(mazeHud::topPanel(300).width, 276);
    EXPECT_EQ(mazeHud::topPanel(1280).x, 440);
    EXPECT_EQ(mazeHud::topPanel(1280).width, 400);
}

class MazeHudDrawing : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.ok()) << SDL_GetError();
        gl.begin2D();
    }
    void draw(std::string_view mode, int boss, int hits, bool marker) {
        mazeHud::draw(gl.width(), gl.height(), mode, 1, 10, false, false, boss, hits, false, marker);
    }

    static constexpr Rgb kDarkLife{56, 51, 79}, kRedLife{235, 51, 79};
    GlWindow gl{420, 240};
};

// Lives panel from (18, h - 65); the boxes at x 85 and 109, y h - 57.
TEST_F(MazeHudDrawing, LostLivesShowDark) {
    for (const auto& [hits, first, second] : {std::tuple{0, kRedLife, kRedLife}, std::tuple{1, kDarkLife, kRedLife},
                                              std::tuple{2, kDarkLife, kDarkLife}, std::tuple{7, kDarkLife, kDarkLife}}) {
        SCOPED_TRACE(hits);
        gl.begin2D();
        draw("maze", 160, hits, false);
        EXPECT_EQ(gl.pixel(94, 240 - 50), first);
        EXPECT_EQ(gl.pixel(118, 240 - 50), second);
    }
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

// The crosshair's bars at the window's centre, white at 0.82 over black, or
// orange while a shot is fresh.
TEST_F(MazeHudDrawing, CrosshairTurnsOrangeWithTheMarker) {
    draw("maze", 160, 0, false);
    EXPECT_EQ(gl.pixel(210, 120 - 6), (Rgb{209, 209, 209}));
    EXPECT_EQ(gl.pixel(210 + 6, 120), (Rgb{209, 209, 209}));
    EXPECT_EQ(gl.pixel(210 + 12, 120), (Rgb{0, 0, 0}));
    gl.begin2D();
    draw("maze", 160, 0, true);
    expectNear(gl.pixel(210, 120 - 6), Rgb{209, 157, 63});
}

// A 420-wide window: the panel is 396 wide from x 12, its bar 376 wide from
// x 22 at y 64, half filled for a shadow of 80.
TEST_F(MazeHudDrawing, ShadowBarFillsWithTheShadowsHealth) {
    draw("lobby", 80, 0, false);
    EXPECT_EQ(gl.pixel(24, 67), (Rgb{224, 38, 71}));
    EXPECT_EQ(gl.pixel(22 + 187, 67), (Rgb{224, 38, 71}));
    EXPECT_EQ(gl.pixel(22 + 189, 67), (Rgb{56, 38, 56}));
    EXPECT_EQ(gl.pixel(210, 120 - 6), (Rgb{0, 0, 0})) << "no crosshair in the lobby";
    EXPECT_EQ(gl.pixel(94, 240 - 50), (Rgb{0, 0, 0})) << "no lives in the lobby";
    // The lobby's hint panel (18, h - 45, 235, 26), with its text.
    expectNear(gl.pixel(20, 240 - 43), Rgb{6, 8, 13});
    EXPECT_GT(gl.litPixels(28, 240 - 36, 200, 14, 500), 20);
}

}  // namespace

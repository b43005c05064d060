// The loading screen on a 1280 x 720 window: "Connecting to the game..."
// before the welcome, then the game's picture, logo, progress bar and texts
// where the layout puts them, and the fade.
#include <gtest/gtest.h>

#include <numbers>
#include <string>

#include <SDL_opengl.h>

#include "client/draw/primitives.h"
#include "client/hud/loading_screen.h"
#include "client/hud/pictures.h"
#include "tests/client/hud/expect_colour.h"
#include "tests/client/hud/pictures_fixture.h"
#include "tests/support/gl_window.h"

namespace {

using Rgb = std::array<int, 3>;

// Blended colours may round either way.
TEST(LoadingLayout, FullWindowAndNarrowWindow) {
    const loading::Layout wide = loading::layout(1280, 720);
    EXPECT_EQ(wide.pictureX, 400);
    EXPECT_EQ(wide.pictureY, 110);
    EXPECT_EQ(wide.pictureW, 480);
    EXPECT_EQ(wide.pictureH, 270);
    EXPECT_EQ(wide.titleBaseline, 432);
    EXPECT_EQ(wide.logoY, 500);
    EXPECT_EQ(wide.barX, 480);
    EXPECT_EQ(wide.barY, 584);
    EXPECT_EQ(wide.barW, 320);

    const loading::Layout narrow = loading::layout(300, 200);
    EXPECT_EQ(narrow.pictureW, 220);
    EXPECT_EQ(narrow.pictureH, 123.75);
    EXPECT_EQ(narrow.pictureY, 24);
    EXPECT_EQ(narrow.barW, 220);
}

TEST(LoadingLogo, TurnsLikeACoin) {
    EXPECT_EQ(loading::logoWidth(0), 56);
    EXPECT_NEAR(loading::logoWidth(std::numbers::pi / 6.4), 0, 1e-12);
    EXPECT_NEAR(loading::logoWidth(std::numbers::pi / 3.2), -56, 1e-12);
}

class LoadingDrawing : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.ok()) << SDL_GetError();
        gl.begin2D();
    }
    GlWindow gl{1280, 720};
    loading::Screen screen;
};

constexpr Rgb kBackground{14, 17, 23};

TEST_F(LoadingDrawing, BeforeTheWelcomeOnlyConnecting) {
    screen.draw(1280, 720);
    EXPECT_EQ(gl.pixel(0, 0), kBackground);
    EXPECT_EQ(gl.pixel(1279, 719), kBackground);
    EXPECT_GT(gl.litPixels(440, 360, 400, 30, 500), 200) << "the text at half height";
    EXPECT_EQ(gl.litPixels(0, 0, 1280, 355, 100), 0);
    EXPECT_EQ(gl.litPixels(0, 395, 1280, 325, 100), 0);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(LoadingDrawing, TheGameWithItsPictureLogoAndProgress) {
    screen.started = true;
    screen.gameName = "Obby";
    screen.creator = "Bo";
    screen.status = "Loading assets";
    screen.progress = 0.5;
    screen.thumbnail = social::upload(hudtest::picture(64, 64, static_cast<char>(255)));
    ASSERT_NE(screen.thumbnail.id(), 0u);
    screen.draw(1280, 720);
    EXPECT_EQ(gl.pixel(420, 130), (Rgb{255, 255, 255})) << "the thumbnail from (400, 110)";
    EXPECT_EQ(gl.pixel(860, 360), (Rgb{255, 255, 255})) << "to (880, 380)";
    EXPECT_EQ(gl.pixel(398, 130), kBackground);
    EXPECT_EQ(gl.pixel(420, 382), kBackground);
    EXPECT_GT(gl.litPixels(560, 400, 160, 40, 600), 50) << "the title";
    EXPECT_GT(gl.litPixels(600, 440, 80, 30, 300), 10) << "the creator";
    EXPECT_EQ(gl.pixel(640, 520), (Rgb{64, 128, 242})) << "no logo: a blue bar";
    EXPECT_EQ(gl.pixel(481, 586), (Rgb{64, 128, 242})) << "the bar's filled half";
    EXPECT_EQ(gl.pixel(800 - 2, 586), (Rgb{41, 48, 64})) << "the bar's track";
    EXPECT_GT(gl.litPixels(540, 600, 200, 24, 300), 10) << "the status";

    // A quarter turn: the logo is edge-on.
    screen.spin = std::numbers::pi / 6.4;
    gl.begin2D();
    screen.draw(1280, 720);
    EXPECT_EQ(gl.pixel(640, 520), kBackground);
}

// A name far wider than the window shows its start across the window; what
// lies past the window is never measured, so the dots that follow do not
// move the Ws off the screen.
TEST_F(LoadingDrawing, AHugeGameNameShowsItsStartAcrossTheWindow) {
    screen.started = true;
    screen.gameName = std::string(200, 'W');
    screen.draw(1280, 720);
    const int ws = gl.litPixels(0, 400, 1280, 40, 600);
    EXPECT_GT(ws, 3000);

    gl.begin2D();
    screen.gameName += std::string(4'000'000, '.');
    screen.creator = std::string(4'000'000, 'M');
    screen.draw(1280, 720);
    EXPECT_EQ(gl.litPixels(0, 400, 1280, 40, 600), ws);
    EXPECT_GT(gl.litPixels(0, 440, 1280, 30, 300), 3000) << "the creator's start";
}

TEST_F(LoadingDrawing, FadesWithItsOpacityAndThenDrawsNothing) {
    screen.started = true;
    screen.fading = true;
    screen.fade = 0.5;
    screen.draw(1280, 720);
    expectNear(gl.pixel(0, 0), Rgb{7, 9, 11});
    expectNear(gl.pixel(401, 111), Rgb{17, 21, 28});  // the picture's place at half, over the background
    // The texts fade twice, with their own colour's alpha and the screen's:
    // the title at a quarter, over the background at half.
    expectNear(gl.brightest(560, 400, 160, 40), Rgb{66, 68, 72});
    EXPECT_EQ(mazeHud::alphaScale, 1);

    gl.begin2D();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    mazeHud::alphaScale = 0.7;
    screen.fade = 0.0005;
    screen.draw(1280, 720);
    EXPECT_EQ(gl.litPixels(0, 0, 1280, 720), 0);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(mazeHud::alphaScale, 0.7);
    mazeHud::alphaScale = 1;
}

}  // namespace

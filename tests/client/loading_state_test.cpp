// The loading screen's progress once the game is known: the bar's target
// and the status line for what has come in, the end of loading (at the
// earliest 1.2 s, at the latest 25 s after the welcome), the fade and the
// pictures that hold it back. Only the overlay's platform icon, a texture,
// needs a window.
#include <gtest/gtest.h>

#include <cmath>
#include <future>

#include "client/loading_state.h"
#include "tests/support/gl_window.h"

namespace {

struct Case {
    const char* what;
    bool gui, players;
    int snapshots;
    MeshProgress meshes;
    bool picturesReady;
    double elapsed;
    double target;
    const char* status;
    bool fading;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.what;
}

class LoadingState : public testing::TestWithParam<Case> {};

TEST_P(LoadingState, TargetStatusAndEnd) {
    const Case& c = GetParam();
    loading::Screen screen;
    screen.started = true;
    screen.startedAt = 10;
    screen.guiReceived = c.gui;
    screen.playersReceived = c.players;
    screen.snapshots = c.snapshots;
    screen.picturesReady = c.picturesReady;
    advanceLoading(screen, c.meshes, 10 + c.elapsed, 0.02);
    EXPECT_DOUBLE_EQ(screen.targetProgress, c.target);
    EXPECT_EQ(screen.status, c.status);
    EXPECT_EQ(screen.fading, c.fading);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadingState,
    testing::Values(
        Case{"a mesh still downloading", true, true, 4, {1, 1}, true, 2, 0.8, "Loading assets", false},
        Case{"the mesh in", true, true, 4, {1, 0}, true, 2, 1, "Almost ready", true},
        Case{"little in yet", false, false, 2, {0, 0}, false, 1, 0.125, "Connecting to the world", false},
        Case{"three snapshots are not enough", true, true, 3, {0, 0}, true, 2, 3.75 / 4, "Connecting to the world",
             false},
        Case{"more snapshots count as four", true, true, 9, {2, 0}, true, 2, 1, "Almost ready", true},
        Case{"everything in, but too soon", true, true, 4, {0, 0}, true, 1.2, 1, "Almost ready", false},
        Case{"the overlay's pictures missing", true, true, 4, {0, 0}, false, 5.9, 0.75, "Almost ready", false},
        Case{"the overlay's pictures given up on", true, true, 4, {0, 0}, false, 6.1, 1, "Almost ready", true},
        Case{"no gui before the cap", false, true, 4, {0, 0}, true, 24.9, 0.75, "Connecting to the world", false},
        Case{"no gui after the cap", false, true, 4, {0, 0}, true, 25.1, 0.75, "Connecting to the world", true},
        Case{"pending beyond the total", true, true, 4, {1, 3}, true, 2, 0.8, "Loading assets", false}),
    [](const testing::TestParamInfo<Case>& info) {
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// A picture download that never finishes keeps the pictures unsettled, so
// only the 25 s cap ends loading.
TEST(LoadingPictures, AnUnfinishedDownloadHoldsLoadingUntilTheCap) {
    std::promise<std::string> never;
    loading::Screen screen;
    screen.started = true;
    screen.guiReceived = screen.playersReceived = screen.picturesReady = true;
    screen.snapshots = 4;
    screen.thumbnailDownload = never.get_future();
    advanceLoading(screen, {}, 20, 0.02);
    EXPECT_DOUBLE_EQ(screen.targetProgress, 0.75);
    EXPECT_FALSE(screen.fading);
    advanceLoading(screen, {}, 25.01, 0.02);
    EXPECT_TRUE(screen.fading);
    never.set_value("");  // the screen's destructor would wait for it otherwise
}

TEST(LoadingFade, StartsInTheFrameLoadingEndsAndFallsToZero) {
    loading::Screen screen;
    screen.started = true;
    screen.guiReceived = screen.playersReceived = screen.picturesReady = true;
    screen.snapshots = 4;
    advanceLoading(screen, {}, 1, 0.1);
    EXPECT_FALSE(screen.fading);
    EXPECT_EQ(screen.fade, 1);
    advanceLoading(screen, {}, 1.3, 0.1);
    EXPECT_TRUE(screen.fading);
    EXPECT_DOUBLE_EQ(screen.fade, 0.75);
    // A later frame with less in (a mesh came into view) does not end the fade.
    advanceLoading(screen, {1, 1}, 1.4, 0.1);
    EXPECT_TRUE(screen.fading);
    EXPECT_DOUBLE_EQ(screen.fade, 0.5);
    for (int frame = 0; frame < 5; ++frame) advanceLoading(screen, {}, 1.5 + frame * 0.1, 0.1);
    EXPECT_EQ(screen.fade, 0);
}

TEST(LoadingProgress, EasesTowardsTheTargetAndSpinsWithTheFrames) {
    loading::Screen screen;
    screen.started = true;
    screen.guiReceived = screen.playersReceived = true;  // target 0.5
    advanceLoading(screen, {}, 0.5, 0.1);
    EXPECT_DOUBLE_EQ(screen.progress, 0.5 * (1 - std::exp(-0.8)));
    advanceLoading(screen, {}, 0.6, 0);
    EXPECT_DOUBLE_EQ(screen.progress, 0.5 * (1 - std::exp(-0.8)));
    for (int frame = 0; frame < 100; ++frame) advanceLoading(screen, {}, 0.7, 0.1);
    EXPECT_NEAR(screen.progress, 0.5, 1e-9);
    EXPECT_NEAR(screen.spin, 10.1, 1e-9);
}

// Before the welcome the screen keeps showing "Connecting to the game...":
// only the overlay's pictures are followed.
TEST(LoadingUpdate, BeforeTheWelcomeOnlyThePicturesAreFollowed) {
    GlWindow window;
    ASSERT_TRUE(window.ok()) << SDL_GetError();
    loading::Screen screen;
    MeshAssets assets;
    social::Hud hud;
    FrameClock frame;
    frame.now = 30;
    frame.dt = 0.1;
    const unsigned char white[4] = {255, 255, 255, 255};
    hud.favicon = gl::uploadTexture({}, 1, 1, white);
    updateLoading(screen, assets, hud, frame);
    EXPECT_TRUE(screen.picturesReady);
    EXPECT_FALSE(screen.fading);
    EXPECT_EQ(screen.fade, 1);
    EXPECT_EQ(screen.progress, 0);
    EXPECT_EQ(screen.spin, 0);
    EXPECT_EQ(screen.status, "");

    hud.downloads[3] = std::async(std::launch::deferred, [] { return std::string(); });
    updateLoading(screen, assets, hud, frame);
    EXPECT_FALSE(screen.picturesReady) << "a headshot download in flight";
}

TEST(LoadingMeshes, PendingAreTheWantedNotYetIn) {
    MeshAssets assets;
    assets.wanted = {1, 2, 3};
    assets.meshes[2];
    const MeshProgress progress = meshProgress(assets);
    EXPECT_EQ(progress.total, 3u);
    EXPECT_EQ(progress.pending, 2u);
}

}  // namespace

// The controls inside a real session: the settings file read at the start
// and saved when Left Shift switches shift lock, and the start-up zoom.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "client/session.h"
#include "tests/support/child_process.h"
#include "tests/support/gl_window.h"

namespace {

class SessionControls : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no Session is built on
        // a missing window.
        ASSERT_TRUE(gl.ok()) << SDL_GetError();
        options.port = freeUdpPort();
        // The value is copied into a string before setenv, because changing the environment may
        // invalidate the pointer getenv returned.
        const char* previous = std::getenv("XDG_DATA_HOME");
        if (previous) savedDataHome = previous;
        setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    }
    // An empty saved value stands for a variable that was unset, so it is removed again rather
    // than set to an empty string.
    void TearDown() override {
        if (savedDataHome.empty()) unsetenv("XDG_DATA_HOME");
        else setenv("XDG_DATA_HOME", savedDataHome.c_str(), 1);
    }
    std::string settingsFile() const { return folder / "data/Zandrel/Player/settings.txt"; }

    TempFolder folder;
    std::string savedDataHome;
    // Sessions are locals of the test bodies and borrow this window, so they are destroyed before
    // it.
    GlWindow gl{64, 64};
    Options options;
    bool restart = false;
};

TEST_F(SessionControls, LeftShiftSavesTheSettingsTheNextSessionReads) {
    {
        // The inner scope ends this session before the settings file is rewritten, so the next
        // session starts from the file alone.
        Session session(options, gl.window(), 0, restart);
        session.loading.fading = true;  // loaded: the keys reach the controls
        EXPECT_EQ(session.settingsPath, settingsFile());
        EXPECT_FALSE(session.hud.settings.shiftLock);
        SDL_Event press{};
        press.type = SDL_KEYDOWN;
        press.key.keysym.scancode = SDL_SCANCODE_LSHIFT;
        SDL_PushEvent(&press);
        updateFrame(session);
        EXPECT_TRUE(session.hud.settings.shiftLock);
    }
    // The fields are shadows, shift lock and camera sensitivity, in that order; the session below
    // reads "0 1 0.25" back as false, true and 0.25.
    EXPECT_EQ(readFile(settingsFile()), "1 1 0.5\n");

    writeFile(settingsFile(), "0 1 0.25\n");
    Session next(options, gl.window(), 0, restart);
    EXPECT_FALSE(next.hud.settings.shadows);
    EXPECT_TRUE(next.hud.settings.shiftLock);
    EXPECT_EQ(next.hud.settings.cameraSensitivity, 0.25);
}

// Until loading ends, keys and clicks are dropped; quitting still ends the
// session.
TEST_F(SessionControls, WhileLoadingOnlyQuitGetsThrough) {
    Session session(options, gl.window(), 0, restart);
    SDL_Event press{};
    press.type = SDL_KEYDOWN;
    press.key.keysym.scancode = SDL_SCANCODE_LSHIFT;
    SDL_PushEvent(&press);
    // SDL_PushEvent copies the event into its queue, so the same struct can be changed and pushed
    // again.
    press.key.keysym.scancode = SDL_SCANCODE_W;
    SDL_PushEvent(&press);
    SDL_Event escape = press;
    escape.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    SDL_PushEvent(&escape);
    updateFrame(session);
    EXPECT_FALSE(session.hud.settings.shiftLock);
    EXPECT_FALSE(session.hud.menuOpen);
    EXPECT_FALSE(session.controls.keys[SDL_SCANCODE_W]);
    // Switching shift lock is what saves the file, so its absence shows that the dropped key had
    // no effect on disk either.
    EXPECT_FALSE(std::filesystem::exists(settingsFile()));
    EXPECT_TRUE(session.status.running);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    updateFrame(session);
    EXPECT_FALSE(session.status.running);
}

TEST_F(SessionControls, ZoomOptionSetsTheStartingDistance) {
    {
        // Without a zoom option both distances start at 20, the wanted one and the current one, so
        // the camera does not glide at the start.
        Session session(options, gl.window(), 0, restart);
        EXPECT_EQ(session.controls.targetDistance, 20);
        EXPECT_EQ(session.controls.distance, 20);
    }
    // Zero is a real setting, not a sign for the default of 20.
    options.zoom = 0;
    Session zoomed(options, gl.window(), 0, restart);
    EXPECT_EQ(zoomed.controls.targetDistance, 0);
    EXPECT_EQ(zoomed.controls.distance, 0);
}

}  // namespace

// The session loop's own steps in a real window: clock, quit, restart after
// a teleport, the join watchdog's place in the frame, the frame step, the
// sky, the tool bar, the timed stops with their screenshot, the error box at the
// end and the textures that go with the session.
#include <gtest/gtest.h>

#include <SDL_opengl.h>

#include "client/dispatcher.h"
#include "client/hud/pictures.h"
#include "client/screenshot.h"
#include "client/session.h"
#include "client/world/sky.h"
#include "tests/support/child_process.h"
#include "tests/support/gl_window.h"
#include "tests/support/shown_messages.h"

namespace {

class SessionLoop : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.ok()) << SDL_GetError();
        options.port = freeUdpPort();
    }
    GlWindow gl{320, 200};
    Options options;
    // Starts true so that the first test can see the Session constructor clear it.
    bool restart = true;
};

TEST_F(SessionLoop, StartsConnectingWithRestartCleared) {
    Session session(options, gl.window(), 0, restart);
    EXPECT_FALSE(restart);
    EXPECT_TRUE(session.join.connectStarted);
    EXPECT_EQ(session.status.text, "connecting");
    EXPECT_EQ(session.frame.width, gl.width());
    EXPECT_TRUE(session.status.running);
}

TEST_F(SessionLoop, QuitEventEndsTheSessionAfterTheFrame) {
    Session session(options, gl.window(), 0, restart);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // Quitting returns true, so the caller still finishes this frame, and the loop ends through
    // status.running. A restart returns false instead, which skips the rest of the frame.
    EXPECT_TRUE(updateFrame(session));
    EXPECT_FALSE(session.status.running);
}

TEST_F(SessionLoop, RestartLeavesTheFrameAtOnce) {
    Session session(options, gl.window(), 0, restart);
    // Set after the constructor, which clears the flag. The session holds a reference to this
    // variable, so updateFrame sees the change.
    restart = true;
    EXPECT_FALSE(updateFrame(session));
}

TEST_F(SessionLoop, AcceptedTeleportRewritesTheOptionsAndLeavesTheFrameAtOnce) {
    options.job = "job-a";
    options.ticket = "ticket-a";
    Session session(options, gl.window(), 0, restart);
    // The welcome goes first, so the teleport reaches a session that has already joined.
    dispatchMessage(zan::Json::parse(R"({"t":"welcome","name":"Ann"})"), messageTargets(session));
    dispatchMessage(zan::Json::parse(R"({"t":"teleport","host":"10.0.0.2","port":7401,"job_id":"job-b",)"
                                     R"("ticket":"ticket-b"})"),
                    messageTargets(session));
    // The teleport is written into the test's own options and raises restart. A next Session built
    // from the same options would then go to the new host, port, job and ticket, with no other
    // hand-over.
    EXPECT_FALSE(updateFrame(session));
    EXPECT_EQ(options.host, "10.0.0.2");
    EXPECT_EQ(options.port, 7401);
    EXPECT_EQ(options.job, "job-b");
    EXPECT_EQ(options.ticket, "ticket-b");
    EXPECT_TRUE(restart);
    EXPECT_EQ(session.status.text, "teleporting");
    // The error stays empty because a teleport is not a failure; finishSession shows a box only
    // for a non-empty error.
    EXPECT_EQ(session.status.error, "");
}

TEST_F(SessionLoop, EndedSessionKeepsItsOwnText) {
    options.port = freeUdpPort();
    Session session(options, gl.window(), 0, restart);
    session.join.connectStarted = false;  // the watchdog would fail at once
    // Captured and thrown away, to keep what the kick prints out of the test's output.
    testing::internal::CaptureStderr();
    dispatchMessage(zan::Json::parse(R"({"t":"kick","reason":"bye"})"), messageTargets(session));
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(updateFrame(session));
    // The reason is kept twice: with the prefix "kicked: " for the status line, and bare for the
    // error box. Had the watchdog run on the ended session, it would have replaced these texts.
    EXPECT_EQ(session.status.text, "kicked: bye");
    EXPECT_EQ(session.status.error, "bye");
}

TEST_F(SessionLoop, ErrorTextIsShownInABoxOnlyWhenTheRunIsNotTimed) {
    struct Case {
        double seconds;
        const char* error;
        std::vector<std::string> shown;
    };
    // The box needs both an untimed run (seconds 0) and an error text. The second case fails the
    // first condition, the third case the other.
    const Case cases[] = {{0, "bye", {"Zandrel Player: bye"}}, {5, "bye", {}}, {0, "", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s, error '" << c.error << "'");
        options.seconds = c.seconds;
        // Declared before the session, so it is in place for as long as the session lives.
        ShownMessages messages;
        Session session(options, gl.window(), 0, restart);
        session.status.text = "kicked: bye";
        session.status.error = c.error;
        testing::internal::CaptureStdout();
        // The return value and the printed line are the same in the three cases, so only the box
        // depends on the time limit and the error.
        EXPECT_EQ(finishSession(session), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "snapshots received: 0, status: kicked: bye\n");
        EXPECT_EQ(messages.shown(), c.shown);
    }
}

// Every texture the session's members hold goes with the session: the
// downloaded mesh's, the overlay's pictures, the purchase dialog's and the
// loading screen's.
TEST_F(SessionLoop, TheTexturesOfItsMembersGoWithTheSession) {
    // The length is given because the data starts with a zero byte; without it the string would
    // end there and be empty.
    const std::string picture("\0\1\0\1\xff\xff\xff\xff", 8);
    std::vector<GLuint> names;
    {
        Session session(options, gl.window(), 0, restart);
        CatalogMesh& mesh = session.meshes.meshes[7];
        // One pixel needs four bytes in pixels, 1 * 1 * 4, so the size and the assign below must
        // change together.
        mesh.pixelWidth = mesh.pixelHeight = 1;
        mesh.pixels.assign(4, '\xff');
        uploadCatalogPicture(mesh);
        session.hud.favicon = social::upload(picture);
        session.hud.headshots[5] = social::upload(picture);
        session.passDialog.picture = social::upload(picture);
        session.loading.logo = social::upload(picture);
        session.loading.thumbnail = social::upload(picture);
        for (const gl::Texture* texture : {&mesh.texture, &session.hud.favicon, &session.hud.headshots[5],
                                           &session.passDialog.picture, &session.loading.logo,
                                           &session.loading.thumbnail}) {
            // glIsTexture is true only for a name that has been bound as a texture, so this proves
            // the uploads happened and the check after the scope means something. The names are
            // kept as plain numbers because the texture objects die with the session.
            ASSERT_TRUE(glIsTexture(texture->id()));
            names.push_back(texture->id());
        }
        testing::internal::CaptureStdout();
        finishSession(session);
        testing::internal::GetCapturedStdout();
    }
    // The session is gone here but the fixture's window is not. The GL context must still be
    // current, or glIsTexture could not tell a deleted texture from a live one.
    for (const GLuint name : names) EXPECT_FALSE(glIsTexture(name)) << name;
}

TEST_F(SessionLoop, FrameStepIsLimitedToATenthOfASecond) {
    Session session(options, gl.window(), 0, restart);
    // Pretends that the last frame was more than ten seconds ago. The step is cut to 0.1 and
    // previous still moves up to now, so the lost time is dropped rather than made up in later
    // frames.
    session.frame.previous = -10;
    updateFrame(session);
    EXPECT_EQ(session.frame.dt, 0.1);
    EXPECT_EQ(session.frame.previous, session.frame.now);
    // A previous time in the future would give a negative step, which becomes 0.
    session.frame.previous = 1e9;
    updateFrame(session);
    EXPECT_EQ(session.frame.dt, 0);
    // This step is in range again only because the frame before replaced the 1e9 with its own
    // time.
    updateFrame(session);
    EXPECT_GE(session.frame.dt, 0);
    EXPECT_LE(session.frame.dt, 0.1);
}

TEST_F(SessionLoop, TimedStopWritesTheFinishedFrame) {
    TempFolder folder;
    // Small enough to have passed by the first frame, but not 0, which would mean a run without a
    // time limit.
    options.seconds = 1e-9;
    options.screenshot = folder / "frame.ppm";
    Session session(options, gl.window(), 0, restart);
    session.tools = {{"Sword", true}};
    session.loading.fading = true;  // faded out: the world and the tool bar show
    session.loading.fade = 0;
    testing::internal::CaptureStdout();
    // The stop takes both halves of the frame: the picture has to hold what drawFrame painted, so
    // the file can be read only after it.
    ASSERT_TRUE(updateFrame(session));
    drawFrame(session);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(session.status.running);

    const int w = gl.width(), h = gl.height();
    // The loading screen had gone in this, the session's first frame.
    EXPECT_EQ(out, "loading screen gone\nscreenshot " + std::to_string(w) + "x" + std::to_string(h) + " saved to " +
                       options.screenshot + "\n");
    const std::string image = readFile(options.screenshot);
    const std::string header = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    // Three bytes per pixel with no padding between rows. At 320 x 200 the header takes 15 bytes
    // and the pixels 192000, 192015 in all.
    ASSERT_EQ(image.size(), header.size() + std::size_t(w) * h * 3);
    EXPECT_EQ(image.substr(0, header.size()), header);
    const auto at = [&](int x, int y) {
        // Rows run from the top in the file, so y counts downwards. At a width of 320, pixel (5,
        // 5) starts at 15 + (5 * 320 + 5) * 3 = 4830. The casts to unsigned char keep bytes above
        // 127, such as 235, from turning negative.
        const std::size_t i = header.size() + (std::size_t(y) * w + x) * 3;
        return std::array<int, 3>{(unsigned char)image[i], (unsigned char)image[i + 1], (unsigned char)image[i + 2]};
    };
    EXPECT_EQ(at(5, 5), (std::array<int, 3>{135, 189, 235}));  // the default sky
    // One 64 pixel slot in a width of 320 starts at (320 - 64) / 2 = 128, so x = 126 lies outside
    // the slot, on the frame around it.
    const int left = toolBarLeft(1, w);
    EXPECT_EQ(at(left - 2, h - 50), (std::array<int, 3>{64, 140, 255}));  // equipped frame, near the bottom
}

// A timed run with a number of frames after loading stops at the frame that
// reaches it, long before its clock does; the loading screen's going is
// said once.
TEST_F(SessionLoop, TimedStopComesFramesAfterTheLoadingScreenHasGone) {
    // Far longer than the test takes, so only the frame count can end the run.
    options.seconds = 1000;
    options.framesAfterLoading = 3;
    Session session(options, gl.window(), 0, restart);
    testing::internal::CaptureStdout();
    // These two frames are drawn while loading and must not count towards the three.
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(updateFrame(session));
        drawFrame(session);
    }
    EXPECT_TRUE(session.status.running) << "still loading";
    session.loading.fading = true;
    session.loading.fade = 0;
    // Running is checked before each frame, so the session must survive two frames after loading
    // and stop in the third. The frame in which the screen goes is already the first of them.
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_TRUE(session.status.running) << frame << " frames after loading";
        ASSERT_TRUE(updateFrame(session));
        drawFrame(session);
    }
    EXPECT_FALSE(session.status.running);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "loading screen gone\n");
}

TEST_F(SessionLoop, SurfaceGuisShowAScriptsChangeInTheFrameItRuns) {
    Session session(options, gl.window(), 0, restart);
    // A disabled canvas on the back of a part where the camera looks, which
    // the local script turns on at its first tick.
    const std::string source =
        "local surface = script.Parent "
        "game:GetService('RunService').Heartbeat:Connect(function() surface.Enabled = true end)";
    // The source is pasted into a JSON string, so it must hold no double quotes or line breaks;
    // that is why the script uses single quotes and is joined into one line.
    session.gui.load(zan::Json::parse(R"({"t": "gui", "tree": {"c": "PlayerGui", "n": "PlayerGui", "k": [
        {"c": "SurfaceGui", "n": "Sign", "p": {"Face": "Back", "Enabled": false, "_SurfacePartId": 1}, "k": [
            {"c": "LocalScript", "n": "On", "p": {"Source": ")" + source + R"("}}]}]}})"),
                     "Ann");
    DrawPart part;
    // Must equal _SurfacePartId in the tree above, which ties the canvas to this part.
    part.id = 1;
    part.name = "Sign";
    part.position = {0, 6.5, 0};
    part.size = {4, 4, 4};
    // The parts are put in place by hand and updateFrame is not called, so a single drawFrame must
    // both run the script and draw its result.
    session.frameParts = {part};
    drawFrame(session);
    // The canvas was loaded disabled, so if the surfaces were collected before the script's tick,
    // this frame would have none.
    EXPECT_EQ(session.gui.surfaceViews.size(), 1u);
}

TEST_F(SessionLoop, NoStopBeforeTheTime) {
    options.seconds = 3600;
    // This path cannot be written, so a stop that came too early would show up as an error on
    // stderr as well.
    options.screenshot = "/nonexistent/never.ppm";
    Session session(options, gl.window(), 0, restart);
    testing::internal::CaptureStderr();
    updateFrame(session);
    drawFrame(session);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(session.status.running);
}

TEST_F(SessionLoop, SkyClearsTheWholeDrawable) {
    clearWorld(skyColour(zan::LightingParams{}), gl.width(), gl.height());
    // The last argument is the sky's three channels added up, 559, and the count must equal the
    // whole area, so a strip left uncleared would fail.
    EXPECT_EQ(gl.litPixels(0, 0, gl.width(), gl.height(), 135 + 189 + 235), gl.width() * gl.height());
    // The world is drawn right after the clear and relies on depth testing and face culling being
    // on.
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
}

TEST_F(SessionLoop, ScreenshotThatCannotBeWrittenIsReportedWithPathAndReason) {
    TempFolder folder;
    // On Linux /dev/full opens normally and fails only when data is written out, so it covers
    // errors after opening. The missing folder and the path that is a folder fail on opening.
    const std::pair<std::string, std::string> cases[] = {
        {"/dev/full", "No space left on device"},
        {folder / "missing/shot.ppm", "No such file or directory"},
        {folder.path(), "Is a directory"},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        saveScreenshot(path, gl.width(), gl.height());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "screenshot failed: " + path + ": " + reason + "\n");
        // The "saved to" line must not appear after a failure.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
}

TEST(Screenshot, RowsAreWrittenTopFirst) {
    // Two rows of two pixels as OpenGL reads them: the bottom row first.
    const std::vector<unsigned char> bottomUp{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Only the order of the rows is turned round: 7 to 12 come first, then 1 to 6, while the
    // pixels and their channels keep their order within a row.
    EXPECT_EQ(ppmImage(2, 2, bottomUp), std::string("P6\n2 2\n255\n") + "\x07\x08\x09\x0A\x0B\x0C" +
                                            "\x01\x02\x03\x04\x05\x06");
}

}  // namespace

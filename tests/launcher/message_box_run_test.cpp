// The error boxes of the programs on a plain X11 display, shown with the
// launcher's box for a link it cannot read: the box's window appears with
// its caption and text and holds the program until it is closed, and the
// text is on standard error too. SDL draws the box itself where the X server
// has a core font it can use; elsewhere SDL runs zenity, and without zenity
// the programs run X11's message program (xmessage). Each way is tested on a
// display set up for it (tests/support/box_scene.h). A stop signal ends the
// launcher while its box shows, and the box with it.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/box_scene.h"
#include "tests/support/child_process.h"
#include "tests/support/marked_processes.h"
#include "tests/support/x_input.h"

namespace {

const std::string kText = "Zandrel could not read this launch link. Please press Play again from the website.";

// The launcher given a link it cannot read, on the scene's display and PATH,
// with its per-user folders in the test's folder (whose path marks its
// processes, see appDataEntry).
ChildProcess launchBadLink(const BoxScene& scene, const TempFolder& folder) {
    return ChildProcess(ZAN_LAUNCHER, {"not-a-play-link"},
                        {{"DISPLAY", scene.display().name()},
                         {"WAYLAND_DISPLAY", std::nullopt},
                         {"PATH", scene.path()},
                         {"LOCALAPPDATA", folder / "appdata"},
                         {"HOME", folder.path()},
                         {"ZANDREL_NO_UPDATE", "1"},
                         {"ASAN_OPTIONS", "detect_leaks=0"}});
}

std::string appDataEntry(const TempFolder& folder) {
    return "LOCALAPPDATA=" + (folder / "appdata");
}

// Presses Return in the box until its program has ended: a box that has
// just appeared on a busy machine may not take keys yet.
bool closedByReturn(XInput& box, ChildProcess& program) {
    return eventually(
        [&] {
            box.key("Return");
            return program.wait(std::chrono::seconds(1));
        },
        std::chrono::seconds(60));
}

// What the window shows once it has drawn it: the same picture twice in a row.
std::string settledPixels(XInput& window, int& width, int& height) {
    std::string previous, pixels;
    eventually([&] {
        previous = std::exchange(pixels, window.pixels(width, height));
        return !pixels.empty() && pixels == previous;
    });
    return pixels;
}

TEST(MessageBox, SdlDrawsItsOwnBoxWithTheCaptionAndTheText) {
    BoxScene scene(BoxDrawer::sdl);
    ASSERT_EQ(scene.problem(), "");
    TempFolder folder;
    ChildProcess launcher = launchBadLink(scene, folder);
    XInput box(scene.display(), "Zandrel");
    ASSERT_TRUE(box.ok()) << "no box with the caption: " << launcher.err();
    EXPECT_TRUE(launcher.running()) << "the box holds the launcher until it is closed";
    int width = 0, height = 0;
    const std::string pixels = settledPixels(box, width, height);

    ASSERT_TRUE(closedByReturn(box, launcher)) << "the box did not close";
    EXPECT_EQ(launcher.exitCode(), 1);
    EXPECT_NE(launcher.err().find(kText + "\n"), std::string::npos) << launcher.err();

    // SDL's box with the same text, shown once the launcher's has gone: the
    // two look alike pixel for pixel.
    ChildProcess reference(ZAN_SDL_BOX, {"Reference", kText}, {{"DISPLAY", scene.display().name()}});
    XInput shown(scene.display(), "Reference");
    ASSERT_TRUE(shown.ok());
    int referenceWidth = 0, referenceHeight = 0;
    const std::string referencePixels = settledPixels(shown, referenceWidth, referenceHeight);
    EXPECT_FALSE(pixels.empty());
    EXPECT_TRUE(pixels == referencePixels) << "box " << width << " x " << height << ", the text's own "
                                           << referenceWidth << " x " << referenceHeight;
    EXPECT_TRUE(closedByReturn(shown, reference));
}

TEST(MessageBox, WithoutZenityXMessageShowsTheText) {
    BoxScene scene(BoxDrawer::xmessage);
    ASSERT_EQ(scene.problem(), "");
    TempFolder folder;
    ChildProcess launcher = launchBadLink(scene, folder);
    XInput box(scene.display(), "Zandrel");
    ASSERT_TRUE(box.ok()) << "no box: " << launcher.err();
    EXPECT_TRUE(launcher.running()) << "the box holds the launcher until it is closed";

    // The same text shown by the program itself, out of the way of the box:
    // the two windows look alike pixel for pixel.
    writeFile(folder / "text", kText);
    ChildProcess reference(programOnPath("xmessage"),
                           {"-title", "Reference", "-geometry", "+0+0", "-buttons", "OK:0", "-default", "OK", "-file",
                            folder / "text"},
                           {{"DISPLAY", scene.display().name()}});
    XInput shown(scene.display(), "Reference");
    ASSERT_TRUE(shown.ok());
    int width = 0, height = 0, referenceWidth = 0, referenceHeight = 0;
    std::string pixels, referencePixels;
    EXPECT_TRUE(eventually([&] {
        pixels = box.pixels(width, height);
        referencePixels = shown.pixels(referenceWidth, referenceHeight);
        return !pixels.empty() && pixels == referencePixels;
    })) << "box " << width << " x " << height << ", the text's own " << referenceWidth << " x " << referenceHeight;

    ASSERT_TRUE(closedByReturn(box, launcher)) << "the box did not close";
    EXPECT_EQ(launcher.exitCode(), 1);
    EXPECT_NE(launcher.err().find(kText + "\n"), std::string::npos) << launcher.err();
}

TEST(MessageBox, SdlShowsTheTextThroughZenity) {
    BoxScene scene(BoxDrawer::zenity);
    ASSERT_EQ(scene.problem(), "");
    TempFolder folder;
    ChildProcess launcher = launchBadLink(scene, folder);
    XInput box(scene.display(), "Zandrel");
    ASSERT_TRUE(box.ok()) << "no box: " << launcher.err();
    EXPECT_TRUE(launcher.running()) << "the box holds the launcher until it is closed";
    std::vector<std::string> args;
    EXPECT_TRUE(eventually([&] {
        for (const MarkedProcess& process : processesMarkedBy(appDataEntry(folder)))
            if (process.program == "zenity") args = process.commandLine;
        return !args.empty();
    }));
    bool hasText = false;
    for (const std::string& arg : args) hasText = hasText || arg.find(kText) != std::string::npos;
    EXPECT_TRUE(hasText) << "the box's text";

    ASSERT_TRUE(closedByReturn(box, launcher)) << "the box did not close";
    EXPECT_EQ(launcher.exitCode(), 1);
    EXPECT_NE(launcher.err().find(kText + "\n"), std::string::npos) << launcher.err();
}

// Stopped while its box shows, whatever draws the box.
class StoppedLauncherBox : public testing::TestWithParam<BoxDrawer> {};

TEST_P(StoppedLauncherBox, EndsTheLauncherAndTheBox) {
    BoxScene scene(GetParam());
    ASSERT_EQ(scene.problem(), "");
    TempFolder folder;
    ChildProcess launcher = launchBadLink(scene, folder);
    ASSERT_TRUE(XInput(scene.display(), "Zandrel").ok()) << "no box: " << launcher.err();

    launcher.signal(SIGTERM);
    // A generous bound: the property is that it ends, not how fast this machine is.
    EXPECT_TRUE(launcher.wait(std::chrono::seconds(10))) << "the box held the launcher";
    EXPECT_EQ(launcher.termSignal(), SIGTERM);
    EXPECT_TRUE(eventually([&] { return windowsTitled(scene.display(), "Zandrel") == 0; })) << "the box is still up";
    EXPECT_EQ(leftBehind(appDataEntry(folder)), "") << "still running";
}

INSTANTIATE_TEST_SUITE_P(Drawers, StoppedLauncherBox,
                         testing::Values(BoxDrawer::sdl, BoxDrawer::zenity, BoxDrawer::xmessage),
                         [](const testing::TestParamInfo<BoxDrawer>& info) { return drawerName(info.param); });

}  // namespace

// The error boxes of the programs on a plain X11 display, shown with the
// launcher's box for a link it cannot read: the box's window appears with
// its text and holds the program until it is closed, and the text is on
// standard error too. Through SDL's box where its helper (zenity) is
// installed, through X11's message program where it is not.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/x_input.h"

namespace {

const std::string kText = "Zandrel could not read this launch link. Please press Play again from the website.";

// The launcher given a link it cannot read, with its per-user folders in the
// test's folder and `path` as its PATH.
ChildProcess launchBadLink(const OwnDisplay& display, const TempFolder& folder, const std::string& path) {
    return ChildProcess(ZAN_LAUNCHER, {"not-a-play-link"},
                        {{"DISPLAY", display.name()},
                         {"WAYLAND_DISPLAY", std::nullopt},
                         {"PATH", path},
                         {"LOCALAPPDATA", folder / "appdata"},
                         {"HOME", folder.path()},
                         {"ZANDREL_NO_UPDATE", "1"},
                         {"ASAN_OPTIONS", "detect_leaks=0"}});
}

// The command line of the running program at `program` (its arguments split
// at their NUL bytes) whose environment holds `entry`; empty when none runs.
std::vector<std::string> commandLineOf(const std::string& program, const std::string& entry) {
    const std::filesystem::path wanted = std::filesystem::canonical(program);
    for (const auto& process : std::filesystem::directory_iterator("/proc")) {
        std::error_code error;
        if (std::filesystem::read_symlink(process.path() / "exe", error) != wanted || error) continue;
        std::ifstream environment(process.path() / "environ", std::ios::binary);
        bool ours = false;
        for (std::string variable; !ours && std::getline(environment, variable, '\0');) ours = variable == entry;
        if (!ours) continue;
        std::vector<std::string> args;
        std::ifstream commandLine(process.path() / "cmdline", std::ios::binary);
        for (std::string arg; std::getline(commandLine, arg, '\0');) args.push_back(arg);
        return args;
    }
    return {};
}

TEST(MessageBox, WithoutZenityXMessageShowsTheText) {
    const std::string xmessage = programOnPath("xmessage");
    ASSERT_NE(xmessage, "xmessage") << "xmessage is not installed";
    OwnDisplay display;
    ASSERT_TRUE(display.ok()) << "no display of its own";
    TempFolder folder;
    // A PATH with xmessage and nothing else: no zenity for SDL.
    std::filesystem::create_directory(folder / "bin");
    std::filesystem::create_symlink(xmessage, folder / "bin/xmessage");
    ChildProcess launcher = launchBadLink(display, folder, folder / "bin");
    XInput box(display, "Zandrel");
    ASSERT_TRUE(box.ok()) << "no box: " << launcher.err();
    EXPECT_TRUE(launcher.running()) << "the box holds the launcher until it is closed";

    // The same text shown by the program itself, out of the way of the box:
    // the two windows look alike pixel for pixel.
    writeFile(folder / "text", kText);
    ChildProcess reference(xmessage, {"-title", "Reference", "-geometry", "+0+0", "-buttons", "OK:0", "-default", "OK",
                                      "-file", folder / "text"},
                           {{"DISPLAY", display.name()}});
    XInput shown(display, "Reference");
    ASSERT_TRUE(shown.ok());
    int width = 0, height = 0, referenceWidth = 0, referenceHeight = 0;
    std::string pixels, referencePixels;
    EXPECT_TRUE(eventually([&] {
        pixels = box.pixels(width, height);
        referencePixels = shown.pixels(referenceWidth, referenceHeight);
        return !pixels.empty() && pixels == referencePixels;
    })) << "box " << width << " x " << height << ", the text's own " << referenceWidth << " x " << referenceHeight;

    box.key("Return");
    ASSERT_TRUE(launcher.wait(std::chrono::seconds(20))) << "the box did not close";
    EXPECT_EQ(launcher.exitCode(), 1);
    EXPECT_NE(launcher.err().find(kText + "\n"), std::string::npos) << launcher.err();
}

TEST(MessageBox, SdlShowsTheTextThroughZenity) {
    const std::string zenity = programOnPath("zenity");
    ASSERT_NE(zenity, "zenity") << "zenity is not installed";
    OwnDisplay display;
    ASSERT_TRUE(display.ok()) << "no display of its own";
    TempFolder folder;
    ChildProcess launcher = launchBadLink(display, folder, std::getenv("PATH"));
    XInput box(display, "Zandrel");
    ASSERT_TRUE(box.ok()) << "no box: " << launcher.err();
    EXPECT_TRUE(launcher.running()) << "the box holds the launcher until it is closed";
    std::vector<std::string> args;
    EXPECT_TRUE(eventually([&] {
        args = commandLineOf(zenity, "LOCALAPPDATA=" + (folder / "appdata"));
        return !args.empty();
    }));
    bool hasText = false;
    for (const std::string& arg : args) hasText = hasText || arg.find(kText) != std::string::npos;
    EXPECT_TRUE(hasText) << "the box's text";

    box.key("Return");
    ASSERT_TRUE(launcher.wait(std::chrono::seconds(20))) << "the box did not close";
    EXPECT_EQ(launcher.exitCode(), 1);
    EXPECT_NE(launcher.err().find(kText + "\n"), std::string::npos) << launcher.err();
}

}  // namespace

// The built client stopped while its error box shows: SIGTERM, SIGINT and
// SIGHUP end it with that signal however the box is drawn (SDL's own box in
// a forked copy of the client, zenity, xmessage; see
// tests/support/box_scene.h), and no window and no process of its own stays
// behind.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <tuple>

#include "tests/client/player_process.h"
#include "tests/support/box_scene.h"
#include "tests/support/marked_processes.h"

namespace {

class StoppedClientBox : public testing::TestWithParam<std::tuple<int, BoxDrawer>> {};

TEST_P(StoppedClientBox, EndsTheClientWithTheSignalAndLeavesNothing) {
    const auto [stopSignal, drawer] = GetParam();
    BoxScene scene(drawer);
    ASSERT_EQ(scene.problem(), "");
    TempFolder folder;
    const std::string mark = "LOCALAPPDATA=" + (folder / "appdata");
    // A host name that cannot be looked up: the join fails at once, with its box.
    ChildProcess player = startPlayer(folder, {"--host", ""},
                                      {{"DISPLAY", scene.display().name()},
                                       {"WAYLAND_DISPLAY", std::nullopt},
                                       {"PATH", scene.path()},
                                       {"LIBGL_ALWAYS_SOFTWARE", "1"},
                                       {"ASAN_OPTIONS", "detect_leaks=0"}});
    // The game window and the box, which share the title.
    ASSERT_TRUE(eventually([&] { return windowsTitled(scene.display(), "Zandrel Player") == 2; }))
        << "no box on " << scene.display().name() << ": " << player.err();

    player.signal(stopSignal);
    // A generous bound: the property is that it ends, not how fast this machine is.
    EXPECT_TRUE(player.wait(std::chrono::seconds(10))) << "the box held the client";
    EXPECT_EQ(player.termSignal(), stopSignal);
    EXPECT_NE(player.err().find("Couldn't join the game server."), std::string::npos) << player.err();
    EXPECT_TRUE(eventually([&] { return windowsTitled(scene.display(), "Zandrel Player") == 0; }))
        << "a window is still up";
    EXPECT_EQ(leftBehind(mark), "") << "still running";
}

INSTANTIATE_TEST_SUITE_P(SignalsAndDrawers, StoppedClientBox,
                         testing::Combine(testing::Values(SIGTERM, SIGINT, SIGHUP),
                                          testing::Values(BoxDrawer::sdl, BoxDrawer::zenity, BoxDrawer::xmessage)),
                         [](const testing::TestParamInfo<std::tuple<int, BoxDrawer>>& info) {
                             return std::string(sigabbrev_np(std::get<0>(info.param))) +
                                    drawerName(std::get<1>(info.param));
                         });

}  // namespace

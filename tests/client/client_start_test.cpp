// Start-up failures of the client, which need no display: no video at all,
// video without OpenGL, and no display at all, where SDL would fall back to a
// driver that shows nothing.
#include <gtest/gtest.h>

#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/game_server_process.h"

namespace {

constexpr const char* kOpenGlBox = "The game couldn't start OpenGL. Check your graphics driver.";

class ClientStart : public testing::Test {
protected:
    ChildProcess client(const std::string& videoDriver, const std::vector<std::string>& args) {
        return ChildProcess(ZAN_PLAYER, args,
                            {{"SDL_VIDEODRIVER", videoDriver},
                             {"DISPLAY", std::nullopt},
                             {"WAYLAND_DISPLAY", std::nullopt},
                             {"LOCALAPPDATA", folder / "appdata"}});
    }
    TempFolder folder;
};

TEST_F(ClientStart, VideoThatCannotStartEndsWithCode1) {
    ChildProcess player = client("no-such-driver", {"--seconds", "1"});
    ASSERT_TRUE(player.wait(std::chrono::seconds(30)));
    EXPECT_EQ(player.exitCode(), 1);
    EXPECT_EQ(player.err().rfind("SDL init failed: ", 0), 0u) << player.err();
    EXPECT_EQ(player.out(), "");
}

TEST_F(ClientStart, NoOpenGlEndsWithCode1AndTheOpenGlMessage) {
    ChildProcess player = client("dummy", {});
    ASSERT_TRUE(player.wait(std::chrono::seconds(30)));
    EXPECT_EQ(player.exitCode(), 1);
    EXPECT_NE(player.err().find("GL context failed: "), std::string::npos) << player.err();
    EXPECT_NE(player.err().find(kOpenGlBox), std::string::npos) << player.err();
}

TEST_F(ClientStart, TimedRunShowsNoOpenGlMessage) {
    ChildProcess player = client("dummy", {"--seconds", "2"});
    ASSERT_TRUE(player.wait(std::chrono::seconds(30)));
    EXPECT_EQ(player.exitCode(), 1);
    EXPECT_NE(player.err().find("GL context failed: "), std::string::npos) << player.err();
    EXPECT_EQ(player.err().find(kOpenGlBox), std::string::npos) << player.err();
}

// Without a display SDL picks its offscreen driver by itself; the client
// must not join, spend its ticket and play where no one sees it.
TEST_F(ClientStart, NoDisplayFailsBeforeConnecting) {
    GameServerProcess server(folder, R"({"rules": []})");
    ASSERT_TRUE(server.started());
    ChildProcess player(ZAN_PLAYER, {"--port", std::to_string(server.port()), "--ticket", "once"},
                        {{"SDL_VIDEODRIVER", std::nullopt},
                         {"DISPLAY", std::nullopt},
                         {"WAYLAND_DISPLAY", std::nullopt},
                         {"LOCALAPPDATA", folder / "appdata"}});
    ASSERT_TRUE(player.wait(std::chrono::seconds(30))) << "the client played without a window";
    EXPECT_EQ(player.exitCode(), 1);
    EXPECT_NE(player.err().find("GL context failed: no display"), std::string::npos) << player.err();
    EXPECT_NE(player.err().find(kOpenGlBox), std::string::npos) << player.err();
    EXPECT_EQ(player.out(), "");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(server.record().empty()) << "the client reached the server";
}

}  // namespace

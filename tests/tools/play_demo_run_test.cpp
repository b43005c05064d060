// tools/play_demo.sh, which "./zan run" ends in: the demo server on the
// client's port, the client started only once the server listens, a plain
// message when the port is taken, and everything it started ended when it
// is stopped, also while the client shows an error box.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/box_scene.h"
#include "tests/support/child_process.h"
#include "tests/support/marked_processes.h"
#include "tests/support/ppm_image.h"
#include "tests/support/x_input.h"

namespace {

// The folder of the built programs, which the script is given.
std::string programFolder() {
    return std::filesystem::path(ZAN_PLAYER).parent_path().string();
}

ChildProcess playDemo(const TempFolder& folder, const std::vector<std::string>& clientOptions,
                      Environment more = {}) {
    std::vector<std::string> args{programFolder()};
    args.insert(args.end(), clientOptions.begin(), clientOptions.end());
    more.insert({{"LOCALAPPDATA", folder / "appdata"},
                 {"XDG_DATA_HOME", folder / "data"},
                 {"HOME", folder.path()},
                 {"ASAN_OPTIONS", "detect_leaks=0"}});
    return ChildProcess(ZAN_PLAY_DEMO, args, more);
}

bool runs(const std::vector<MarkedProcess>& processes, const std::string& program) {
    return std::any_of(processes.begin(), processes.end(),
                       [&](const MarkedProcess& p) { return p.program == program; });
}

// Another program holding a UDP port on every address, as a demo server
// started before would.
class HeldPort {
public:
    HeldPort() : socket_(::socket(AF_INET, SOCK_DGRAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        socklen_t length = sizeof address;
        if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~HeldPort() { ::close(socket_); }
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;
    int port() const { return port_; }

private:
    int socket_;
    int port_ = 0;
};

TEST(PlayDemo, TakenPortIsSaidPlainlyAndNoClientStarts) {
    TempFolder folder;
    HeldPort held;
    ASSERT_NE(held.port(), 0);
    const std::string port = std::to_string(held.port());
    ChildProcess demo = playDemo(folder, {"--job", "--port", "--port", port, "--seconds", "20"});
    ASSERT_TRUE(demo.wait(std::chrono::seconds(10))) << "the client was started";
    EXPECT_EQ(demo.exitCode(), 1);
    EXPECT_NE(demo.err().find("port " + port + " is taken"), std::string::npos) << demo.err();
    EXPECT_EQ(demo.out(), "") << "the client was started";
}

TEST(PlayDemo, PortOutOfRangeIsSaidPlainly) {
    TempFolder folder;
    ChildProcess demo = playDemo(folder, {"--seconds", "20", "--port"});
    ASSERT_TRUE(demo.wait(std::chrono::seconds(10))) << "the client was started";
    EXPECT_EQ(demo.exitCode(), 1);
    EXPECT_EQ(demo.err(), "the port must be a number from 1 to 65535: --port N\n");
    EXPECT_EQ(demo.out(), "");
}

TEST(PlayDemo, TheClientPlaysOnTheDemoServerAtItsPort) {
    TempFolder folder;
    const std::string port = std::to_string(freeUdpPort());
    ChildProcess demo = playDemo(folder, {"--port", port, "--seconds", "60", "--frames-after-loading", "3"});
    ASSERT_TRUE(demo.wait(std::chrono::seconds(60)));
    EXPECT_EQ(demo.exitCode(), 0) << demo.out() << demo.err();
    EXPECT_NE(demo.out().find("status: playing as Player\n"), std::string::npos) << demo.out() << demo.err();

    // It says where its web API is, and gives a play link with it.
    const std::string out = demo.out(), said = "the demo's web API: ";
    const std::size_t at = out.find(said);
    ASSERT_NE(at, std::string::npos) << out;
    const std::string api = out.substr(at + said.size(), out.find('\n', at) - at - said.size());
    EXPECT_TRUE(api.starts_with("http://127.0.0.1:") && api.size() > 17) << api;
    EXPECT_NE(out.find("a play link to this demo: 'zandrel-player://play?ticket=demo&host=127.0.0.1&port=" + port +
                       "&job=demo&api=" + api + "'\n"),
              std::string::npos)
        << out;
}

// Stopped by SIGTERM, or by SIGHUP when its terminal closes.
class StoppedPlayDemo : public testing::TestWithParam<int> {};

TEST_P(StoppedPlayDemo, EndsTheClientFirstThenTheServerAndTheWebApi) {
    const int stopSignal = GetParam();
    OwnDisplay display;
    ASSERT_TRUE(display.ok()) << "no display of its own";
    TempFolder folder;
    const std::string mark = "LOCALAPPDATA=" + (folder / "appdata");
    ChildProcess demo = playDemo(folder, {"--port", std::to_string(freeUdpPort()), "--seconds", "90"},
                                 {{"DISPLAY", display.name()}});
    XInput input(display, "Zandrel Player");
    ASSERT_TRUE(input.ok()) << "no client window";
    // Playing: the demo's "Click me" button once the loading screen is gone.
    ASSERT_TRUE(eventually([&] {
        Ppm screen;
        screen.pixels = input.pixels(screen.width, screen.height);
        if (screen.width < 100 || screen.height < 500) return false;
        const std::array<int, 3> button = screen.at(30, 450);
        return std::abs(button[0] - 36) < 5 && std::abs(button[1] - 94) < 5 && std::abs(button[2] - 209) < 5;
    })) << "the demo did not start playing";
    const std::vector<MarkedProcess> running = processesMarkedBy(mark);
    for (const char* program : {"zanplayer", "zangameserver", "zanwebapi"})
        EXPECT_TRUE(runs(running, program)) << program;

    demo.signal(stopSignal);
    ASSERT_TRUE(demo.wait(std::chrono::seconds(30)));
    EXPECT_EQ(demo.exitCode(), 128 + stopSignal);
    const std::vector<MarkedProcess> left = processesMarkedBy(mark);
    for (const MarkedProcess& process : left) ADD_FAILURE() << process.program << " still runs";
    // Ended while its server still answered, the client closed as a window
    // closes, without a lost connection.
    EXPECT_NE(demo.out().find("status: playing as Player\n"), std::string::npos) << demo.out() << demo.err();
    EXPECT_EQ(demo.err().find("lost the connection"), std::string::npos) << demo.err();
    killMarkedProcesses(mark);
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedPlayDemo, testing::Values(SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM ? "Terminated" : "HungUp");
                         });

// Stopped by SIGTERM, SIGINT or SIGHUP while the client shows the box of a
// join that failed, drawn by SDL itself (a forked copy of the client).
class StoppedPlayDemoBox : public testing::TestWithParam<int> {};

TEST_P(StoppedPlayDemoBox, LeavesNoProcessAndNoWindow) {
    const int stopSignal = GetParam();
    BoxScene scene(BoxDrawer::sdl);
    ASSERT_EQ(scene.problem(), "");
    TempFolder folder;
    const std::string mark = "LOCALAPPDATA=" + (folder / "appdata");
    // A host name that cannot be looked up: the join fails at once.
    ChildProcess demo = playDemo(folder, {"--host", "", "--port", std::to_string(freeUdpPort())},
                                 {{"DISPLAY", scene.display().name()}, {"WAYLAND_DISPLAY", std::nullopt}});
    // The game window and the box.
    ASSERT_TRUE(eventually([&] { return windowsTitled(scene.display(), "Zandrel Player") == 2; }))
        << "no box: " << demo.err();
    const std::vector<MarkedProcess> running = processesMarkedBy(mark);
    for (const char* program : {"zangameserver", "zanwebapi"}) EXPECT_TRUE(runs(running, program)) << program;

    demo.signal(stopSignal);
    // A generous bound: the property is that it ends, not how fast this machine is.
    ASSERT_TRUE(demo.wait(std::chrono::seconds(10))) << "still stopping";
    EXPECT_EQ(demo.exitCode(), 128 + stopSignal);
    EXPECT_NE(demo.err().find("Couldn't join the game server."), std::string::npos) << demo.err();
    EXPECT_TRUE(eventually([&] { return windowsTitled(scene.display(), "Zandrel Player") == 0; }))
        << "a window is still up";
    EXPECT_EQ(leftBehind(mark), "") << "still running";
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedPlayDemoBox, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace

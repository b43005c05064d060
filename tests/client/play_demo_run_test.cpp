// tools/play_demo.sh, which "./zan run" ends in: the demo server on the
// client's port, the client started only once the server listens, and a
// plain message when the port is taken.
#include <gtest/gtest.h>

#include <filesystem>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/child_process.h"

namespace {

// The folder of the built programs, which the script is given.
std::string programFolder() {
    return std::filesystem::path(ZAN_PLAYER).parent_path().string();
}

ChildProcess playDemo(const TempFolder& folder, const std::vector<std::string>& clientOptions) {
    std::vector<std::string> args{programFolder()};
    args.insert(args.end(), clientOptions.begin(), clientOptions.end());
    return ChildProcess(ZAN_PLAY_DEMO, args,
                        {{"LOCALAPPDATA", folder / "appdata"},
                         {"XDG_DATA_HOME", folder / "data"},
                         {"HOME", folder.path()},
                         {"ASAN_OPTIONS", "detect_leaks=0"}});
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
    ChildProcess demo = playDemo(folder, {"--port", std::to_string(freeUdpPort()), "--seconds", "4"});
    ASSERT_TRUE(demo.wait(std::chrono::seconds(60)));
    EXPECT_EQ(demo.exitCode(), 0) << demo.out() << demo.err();
    EXPECT_NE(demo.out().find("status: playing as Player\n"), std::string::npos) << demo.out() << demo.err();
}

}  // namespace

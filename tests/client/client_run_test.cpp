// The client as a player runs it, in a real window: timed runs with and
// without a game server, the final status line, the screenshot and the exit
// code.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "core/json.h"
#include "tests/client/child_process.h"
#include "tests/client/game_server_process.h"

namespace {

class ClientRun : public testing::Test {
protected:
    // The client with its per-user folders inside the test's folder.
    ChildProcess client(const std::vector<std::string>& args) {
        return ChildProcess(ZAN_PLAYER, args,
                            {{"LOCALAPPDATA", folder / "appdata"},
                             {"XDG_DATA_HOME", folder / "data"},
                             {"HOME", folder.path()}});
    }
    static std::string finished(ChildProcess& process) {
        EXPECT_TRUE(process.wait(std::chrono::seconds(60))) << "the client did not stop";
        return process.out();
    }

    TempFolder folder;
};

struct Ppm {
    int width = 0, height = 0;
    std::string pixels;
    std::array<int, 3> at(int x, int y) const {
        const std::size_t i = (std::size_t(y) * width + x) * 3;
        return {(unsigned char)pixels[i], (unsigned char)pixels[i + 1], (unsigned char)pixels[i + 2]};
    }
};

Ppm readPpm(const std::string& path) {
    const std::string file = readFile(path);
    std::istringstream in(file);
    std::string magic;
    int maximum = 0;
    Ppm image;
    in >> magic >> image.width >> image.height >> maximum;
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(maximum, 255);
    in.get();  // the one white-space byte before the pixels
    image.pixels = file.substr(static_cast<std::size_t>(in.tellg()));
    EXPECT_EQ(image.pixels.size(), std::size_t(image.width) * image.height * 3);
    return image;
}

TEST_F(ClientRun, TimedRunWithoutAServerSavesTheScreenshotAndEndsUnwelcomed) {
    const std::string shot = folder / "shot.ppm";
    ChildProcess player = client({"--port", std::to_string(freeUdpPort()), "--seconds", "1", "--screenshot", shot});
    const std::string out = finished(player);
    EXPECT_EQ(player.exitCode(), 1);

    std::smatch saved;
    ASSERT_TRUE(std::regex_search(out, saved, std::regex("screenshot (\\d+)x(\\d+) saved to (.*)\n"))) << out;
    EXPECT_EQ(saved[3], shot);
    EXPECT_NE(out.find("snapshots received: 0, status: connecting\n"), std::string::npos) << out;
    EXPECT_LT(out.find("screenshot"), out.find("snapshots received"));

    const Ppm image = readPpm(shot);
    EXPECT_EQ(std::to_string(image.width), saved[1]);
    EXPECT_EQ(std::to_string(image.height), saved[2]);
    EXPECT_EQ(image.width, 1280);
    EXPECT_EQ(image.height, 720);
    // An empty world under the default lighting is all sky.
    for (const auto& [x, y] : {std::pair{0, 0}, {1279, 0}, {640, 360}, {0, 719}, {1279, 719}})
        EXPECT_EQ(image.at(x, y), (std::array<int, 3>{135, 189, 235})) << x << "," << y;
    EXPECT_FALSE(std::filesystem::exists(folder / "appdata/Zandrel/player-crash.log"));
}

TEST_F(ClientRun, TimedRunWithoutScreenshotOnlyStops) {
    ChildProcess player = client({"--port", std::to_string(freeUdpPort()), "--seconds", "0.3"});
    const std::string out = finished(player);
    EXPECT_EQ(player.exitCode(), 1);
    EXPECT_EQ(out, "snapshots received: 0, status: connecting\n");
}

TEST_F(ClientRun, ConnectsToTheGameServerAndLeavesItAtTheEnd) {
    GameServerProcess server(folder, R"({"rules": []})");
    ASSERT_TRUE(server.started());
    ChildProcess player = client({"--port", std::to_string(server.port()), "--seconds", "1", "--ticket", "t1"});
    const std::string out = finished(player);
    EXPECT_EQ(player.exitCode(), 1);  // a server that never welcomes
    EXPECT_NE(out.find("snapshots received: 0, status: connecting\n"), std::string::npos) << out;

    // The client's connection closes when its session ends.
    ASSERT_TRUE(eventually([&] { return !server.record().empty(); }));
    const std::vector<zan::Json> record = server.record();
    EXPECT_EQ(record.back().at("left").boolean(), true) << record.back().dump();
    EXPECT_EQ(record.back().at("peer").num(), 1);
}

}  // namespace

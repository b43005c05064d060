// The loading screen as a player sees it: "Connecting to the game..." until
// the welcome, then the game's picture while the world loads, its fade once
// the GUI, the player list, the snapshots and the pictures are in, the input
// it holds back meanwhile, and the maze mode's HUD over the loaded world.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "core/json.h"
#include "tests/client/loaded_game.h"
#include "tests/client/player_process.h"
#include "tests/support/child_process.h"
#include "tests/support/game_server_process.h"
#include "tests/support/ppm_image.h"
#include "tests/support/x_input.h"

namespace {

using Rgb = std::array<int, 3>;

constexpr Rgb kLoadingBackground{14, 17, 23};
constexpr Rgb kDefaultSky{135, 189, 235};

int brightness(const Rgb& c) {
    return c[0] + c[1] + c[2];
}

// Pixels of the rectangle bright enough to be text (the muted status text
// is less bright than the titles).
int textPixels(const Ppm& image, int x, int y, int width, int height, int least = 500) {
    int lit = 0;
    for (int py = y; py < y + height; ++py)
        for (int px = x; px < x + width; ++px)
            if (brightness(image.at(px, py)) > least) ++lit;
    return lit;
}

void expectNear(const Rgb& actual, const Rgb& expected, int tolerance, const std::string& what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << what << ", channel " << i;
}

class ClientLoading : public testing::Test {
protected:
    // A timed run against a server playing `rules` after its welcome rule,
    // with `timing` ("--seconds" and the like); the screenshot taken at the end.
    Ppm screenshotAfter(const std::string& welcome, const std::string& rules, const std::vector<std::string>& timing,
                        int exitCode = 0) {
        GameServerProcess server(folder, R"({"rules": [)" + welcome + rules + "]}");
        EXPECT_TRUE(server.started());
        const std::string shot = folder / "loading.ppm";
        // The overlay's blended text would look like leaks of the software
        // driver to the leak checker; its drawing is leak-checked in process.
        std::vector<std::string> args = loadedgame::gameArgs(server.port(), api.base(), {"--screenshot", shot});
        args.insert(args.end(), timing.begin(), timing.end());
        ChildProcess player = startPlayer(folder, args, {{"ASAN_OPTIONS", "detect_leaks=0"}});
        EXPECT_TRUE(player.wait(std::chrono::seconds(90))) << "the client did not stop";
        EXPECT_EQ(player.exitCode(), exitCode) << player.out() << player.err();
        out = player.out();
        return readPpm(shot);
    }

    static constexpr const char* kWelcome =
        R"({"on": "join", "send": {"t": "welcome", "name": "Ann", "game": {"name": "Obby", "creator": "Bo", "id": 9}}})";

    TempFolder folder;
    loadedgame::PictureApi api;
    std::string out;  // what the last run wrote on standard output
};

// A run that would stop a few frames after the loading screen has gone
// still stops at its "--seconds" when it never goes.
TEST_F(ClientLoading, ConnectingUntilTheWelcomeComes) {
    const Ppm image = screenshotAfter(R"({"on": "join", "after": 10, "send": {"t": "welcome", "name": "Ann"}})", "",
                                      {"--seconds", "1.5", "--frames-after-loading", "1"}, 1);
    EXPECT_FALSE(loadedgame::loadingGone(out)) << out;
    ASSERT_EQ(image.width, 1280);
    EXPECT_EQ(image.at(0, 0), kLoadingBackground);
    EXPECT_EQ(image.at(640, 300), kLoadingBackground);
    EXPECT_GT(textPixels(image, 440, 360, 400, 30), 200) << "Connecting to the game...";
    EXPECT_EQ(textPixels(image, 0, 0, 1280, 350), 0);
}

// Without the GUI the screen stays up, showing the game: its thumbnail
// (white, from the web API) at (400, 110), its name and the status line.
// Seen in the window once the thumbnail shows, however long a busy machine
// takes to get there.
TEST_F(ClientLoading, TheGameShowsWhileItsWorldIsMissing) {
    OwnDisplay display;
    ASSERT_TRUE(display.ok()) << "no display of its own";
    GameServerProcess server(folder, R"({"rules": [)" + std::string(kWelcome) + loadedgame::kPlayersAndSnapshots + "]}");
    ASSERT_TRUE(server.started());
    ChildProcess player =
        startPlayerOn(display, folder, loadedgame::gameArgs(server.port(), api.base(), {"--seconds", "120"}));
    XInput input(display, "Zandrel Player");
    ASSERT_TRUE(input.ok()) << "no client window";
    Ppm image;
    ASSERT_TRUE(eventually([&] {
        image.pixels = input.pixels(image.width, image.height);
        return image.width == 1280 && image.height == 720 && brightness(image.at(640, 245)) > 750 &&
               textPixels(image, 500, 600, 280, 24, 250) > 10;
    })) << "the thumbnail and the status line";
    player.signal(SIGTERM);
    EXPECT_TRUE(player.wait(std::chrono::seconds(60)));

    EXPECT_EQ(image.at(0, 0), kLoadingBackground);
    expectNear(image.at(640, 245), {255, 255, 255}, 4, "the thumbnail");
    EXPECT_EQ(image.at(398, 245), kLoadingBackground);
    EXPECT_GT(textPixels(image, 560, 400, 160, 40), 50) << "the game's name";
    EXPECT_EQ(textPixels(image, 440, 360, 400, 10), 0) << "no longer connecting";
    int thumbnailRequests = 0;
    for (const std::string& request : api.server().requests())
        if (zantest::requestTarget(request) == "/render/game/9.rgba") ++thumbnailRequests;
    EXPECT_EQ(thumbnailRequests, 1);
}

TEST_F(ClientLoading, FadesOutOnceLoadedAndTheWorldShows) {
    const Ppm image = screenshotAfter(kWelcome, loadedgame::kPlayersAndSnapshots + loadedgame::kEmptyGui,
                                      loadedgame::onceLoaded(1));
    EXPECT_TRUE(loadedgame::loadingGone(out)) << out;
    for (const auto& [x, y] : {std::pair{0, 0}, {1279, 300}, {640, 245}, {640, 600}})
        EXPECT_EQ(image.at(x, y), kDefaultSky) << x << "," << y;
}

// The maze round's HUD over the loaded world: the top panel with its title
// and the shadow's bar half filled, one life lost.
TEST_F(ClientLoading, MazeRoundShowsItsHud) {
    const Ppm image = screenshotAfter(
        kWelcome,
        loadedgame::kPlayersAndSnapshots + loadedgame::kEmptyGui +
            R"(, {"on": "join", "send": {"t": "maze_round", "mode": "maze", "round": 3, "countdown": 42,
                  "boss": 80, "hits": 1}})",
        loadedgame::onceLoaded());
    // The panel (440, 16, 400, 68), its bar from x 450 at y 64, 380 wide.
    EXPECT_LT(brightness(image.at(442, 18)), 120) << "the top panel";
    EXPECT_GT(textPixels(image, 450, 25, 250, 20), 60) << "RONDA 3 - SALIDA 42 S";
    expectNear(image.at(455, 67), {224, 38, 71}, 2, "the bar's filled half");
    expectNear(image.at(450 + 186, 67), {224, 38, 71}, 2, "the end of the filled half");
    expectNear(image.at(450 + 194, 67), {56, 38, 56}, 2, "the bar's empty half");
    // The lives at (85, 663) and (109, 663): the first lost.
    expectNear(image.at(94, 670), {56, 51, 79}, 2, "the lost life");
    expectNear(image.at(118, 670), {235, 51, 79}, 2, "the remaining life");
    EXPECT_GT(textPixels(image, 28, 685, 200, 14), 30) << "the key hint";
}

// The client's messages of the given type that the server received, with
// their server times.
std::vector<double> timesOf(const GameServerProcess& server, const std::string& type) {
    std::vector<double> times;
    for (const zan::Json& entry : server.record())
        if (entry.at("message").at("t").str() == type) times.push_back(entry.at("time").num());
    return times;
}

// Keys and clicks while the world loads are dropped: the GUI comes only 3 s
// after the join, so nothing the player does before can reach the server.
TEST(ClientLoadingInput, KeysAndClicksWaitForTheEndOfLoading) {
    OwnDisplay display;
    TempFolder folder;
    loadedgame::PictureApi api;
    GameServerProcess server(folder, R"({"rules": [{"on": "join", "send": {"t": "welcome", "name": "Ann"}})" +
                                         loadedgame::kPlayersAndSnapshots +
                                         R"(, {"on": "join", "after": 3, "send": {"t": "gui"}}]})");
    ASSERT_TRUE(server.started());
    ChildProcess player =
        startPlayerOn(display, folder, loadedgame::gameArgs(server.port(), api.base(), loadedgame::outerBound()));
    {
        XInput input(display, "Zandrel Player");
        ASSERT_TRUE(input.ok()) << "no client window";
        ASSERT_TRUE(eventually([&server] { return loadedgame::received(server, "join"); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        input.key("BackSpace");
        input.click(640, 500);
        ASSERT_TRUE(loadedgame::waitUntilInputIsTaken(server, [&input] { input.key("BackSpace"); }));
        input.click(640, 500);
    }
    loadedgame::endRunWhen(player, [&server] { return timesOf(server, "activate").size() >= 2; });
    ASSERT_TRUE(player.wait(std::chrono::seconds(60)));
    EXPECT_EQ(player.exitCode(), 0) << player.out() << player.err();
    server.stop();
    const double joined = timesOf(server, "join").at(0);
    const std::vector<double> drops = timesOf(server, "drop");
    ASSERT_FALSE(drops.empty());
    EXPECT_GT(drops[0], joined + 3) << "the early Backspace was dropped";
    const std::vector<double> clicks = timesOf(server, "activate");
    ASSERT_EQ(clicks.size(), 2u) << "the press and the release of the later click only";
    EXPECT_GT(clicks[0], joined + 3);
}

}  // namespace

// The social overlay as a player sees it: the built client against the test
// game server, whose player list, chat, badge and notice messages must show
// where the overlay puts them in the screenshot.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/client/loaded_game.h"
#include "tests/client/player_process.h"
#include "tests/client/window_capture.h"
#include "tests/support/child_process.h"
#include "tests/support/game_server_process.h"
#include "tests/support/ppm_image.h"
#include "tests/support/x_input.h"

namespace {

using Rgb = std::array<int, 3>;

int brightness(const Rgb& c) {
    return c[0] + c[1] + c[2];
}

// Pixels of the rectangle brighter than the overlay's dark panels, i.e. text.
int textPixels(const Ppm& image, int x, int y, int width, int height) {
    int lit = 0;
    for (int py = y; py < y + height; ++py)
        for (int px = x; px < x + width; ++px)
            if (brightness(image.at(px, py)) > 500) ++lit;
    return lit;
}

TEST(ClientHud, PlayersChatBadgeAndNoticeShowWhereTheOverlayPutsThem) {
    TempFolder folder;
    loadedgame::PictureApi api;
    // The badge (shown 7 s, sent again every 2 s, the newest at the bottom)
    // and the notice (4 s, sent again every second) come 2 s after the join,
    // and the GUI right after them: the loading screen, which waits for the
    // GUI, cannot go before they are in.
    GameServerProcess server(folder, R"({"rules": [
        {"on": "join", "send": {"t": "welcome", "name": "Ann"}})" + loadedgame::kPlayersAndSnapshots + R"(,
        {"on": "join", "after": 0.3, "send": {"t": "players", "list": [
            {"id": 1, "n": "Ann", "ls": [{"n": "Score", "v": 3}]}, {"id": 2, "n": "Bo", "ls": [{"n": "Score", "v": 9}]}]}},
        {"on": "join", "after": 0.3, "send": {"t": "chat", "name": "Bo", "text": "hello there"}},
        {"on": "join", "after": 2, "every": 2, "send": {"t": "badge", "name": "First steps"}},
        {"on": "join", "after": 0.3, "send": {"t": "hp", "v": 50, "m": 100}},
        {"on": "join", "after": 2, "every": 1, "send": {"t": "notice", "text": "Round starts"}},
        {"on": "join", "after": 2.05, "send": {"t": "gui"}}]})");
    ASSERT_TRUE(server.started());
    // The chat opened at the start, as "--menu 2" asks. The window is looked
    // at once the loading screen has gone and the badge shows: a busy
    // machine's frames can take longer than the badge lasts.
    OwnDisplay display;
    ASSERT_TRUE(display.ok()) << "no display of its own";
    ChildProcess player = startPlayerOn(
        display, folder, loadedgame::gameArgs(server.port(), api.base(), {"--menu", "2", "--seconds", "120"}));
    XInput input(display, "Zandrel Player");
    ASSERT_TRUE(input.ok()) << "no client window";
    Ppm image;
    ASSERT_TRUE(eventually([&] {
        if (!loadedgame::loadingGone(player.out())) return false;
        image = capture(input);
        if (image.width != 1280 || image.height != 720) return false;
        // The health bar eases to its value over the first frames.
        const Rgb disc = image.at(1056, 690), bar = image.at(1030 + 50, 38);
        return disc[0] > 180 && disc[2] < 100 && bar[0] > 200 && bar[1] > 180 && bar[2] < 60;
    })) << "the badge's gold disc and the half health bar once loaded: " << player.out() << player.err();
    player.signal(SIGTERM);
    EXPECT_TRUE(player.wait(std::chrono::seconds(60)));
    EXPECT_EQ(player.exitCode(), 0) << player.out() << player.err();
    const Rgb sky = image.at(640, 700);

    // One stat column: the list is 248 wide, its left edge at 1022; the
    // health panel above it, then the list of two rows from y 54 to 128.
    EXPECT_LT(brightness(image.at(1024, 12)), 250) << "health panel";
    EXPECT_EQ(image.at(1024, 51), sky) << "the gap under the health panel";
    EXPECT_LT(brightness(image.at(1024, 126)), 250) << "player list";
    EXPECT_EQ(image.at(1024, 131), sky) << "the list ends after two rows";
    // Half health: the bar's fill is yellow, up to half of its 232 pixels.
    const Rgb bar = image.at(1030 + 50, 38);
    EXPECT_GT(bar[0], 200);
    EXPECT_GT(bar[1], 180);
    EXPECT_LT(bar[2], 60);
    EXPECT_LT(brightness(image.at(1030 + 150, 38)), 150) << "the bar's empty half";
    EXPECT_GT(textPixels(image, 1030, 76, 100, 50), 20) << "the names";
    EXPECT_GT(textPixels(image, 1212, 76, 50, 50), 5) << "the scores";

    // The chat window (10, 52, 320, 250) with Bo's line at its bottom.
    EXPECT_LT(brightness(image.at(12, 60)), 200) << "chat window";
    EXPECT_GT(textPixels(image, 20, 218, 250, 26), 40) << "the chat line";
    EXPECT_EQ(textPixels(image, 20, 90, 250, 100), 0) << "nothing above it";

    // The badge toast at the bottom right: its medal's gold disc.
    const Rgb disc = image.at(1056, 690);
    EXPECT_GT(disc[0], 180);
    EXPECT_LT(disc[2], 100);
    EXPECT_GT(textPixels(image, 1094, 646, 150, 50), 40) << "the badge texts";

    // The notice, centred under the top edge.
    EXPECT_LT(brightness(image.at(640, 72)), 250) << "notice box";
    EXPECT_GT(textPixels(image, 560, 76, 160, 20), 20) << "notice text";
}

// The client's messages of the given types that the server received, as text.
std::vector<std::string> sentOfTypes(const GameServerProcess& server, const std::vector<std::string>& types) {
    std::vector<std::string> found;
    for (const zan::Json& entry : server.record()) {
        const zan::Json& message = entry.at("message");
        for (const std::string& type : types)
            if (message.at("t").str() == type) found.push_back(message.dump());
    }
    return found;
}

// A run of the client, on a display of its own, against a server that
// welcomes Ann, lets the game load and then plays `rules`; the player's hands
// act once loading is over, and the run ends once `done` holds.
class ClientHudInput : public testing::Test {
protected:
    void play(const std::string& rules, const std::function<void(XInput&)>& hands,
              const std::function<bool()>& done) {
        server.emplace(folder, R"({"rules": [{"on": "join", "send": {"t": "welcome", "name": "Ann"}})" +
                                   loadedgame::kPlayersAndSnapshots + loadedgame::kEmptyGui + rules + "]}");
        ASSERT_TRUE(server->started());
        ChildProcess player =
            startPlayerOn(display, folder, loadedgame::gameArgs(server->port(), api.base(), loadedgame::outerBound()));
        {
            XInput input(display, "Zandrel Player");
            ASSERT_TRUE(input.ok()) << "no client window";
            ASSERT_TRUE(loadedgame::waitUntilInputIsTaken(*server, [&input] { input.key("BackSpace"); }));
            hands(input);
        }
        loadedgame::endRunWhen(player, done);
        ASSERT_TRUE(player.wait(std::chrono::seconds(60)));
        EXPECT_EQ(player.exitCode(), 0) << player.out() << player.err();
        server->stop();
    }

    OwnDisplay display;
    TempFolder folder;
    loadedgame::PictureApi api;
    std::optional<GameServerProcess> server;
};

TEST_F(ClientHudInput, ATypedChatLineReachesTheServer) {
    play("", [](XInput& input) {
        input.key("Return");
        // Typing waits for the chat window, which has the keyboard once it shows.
        ASSERT_TRUE(eventually([&] {
            const std::array<int, 3> panel = capture(input).at(300, 60);
            return brightness(panel) < 200;
        })) << "the chat window";
        input.type("hi there");
        input.key("Return");
    }, [this] { return loadedgame::received(*server, "chat"); });
    EXPECT_EQ(sentOfTypes(*server, {"chat"}), std::vector<std::string>{R"({"t":"chat","text":"hi there"})"});
}

TEST_F(ClientHudInput, AddFriendAndAcceptSendTheirMessages) {
    // Bo's row comes first or second (the list order is random): the first
    // two clicks select it, the next one hits its "Add friend" either way.
    play(R"(, {"on": "join", "after": 0.2, "send": {"t": "players", "list": [{"id": 1, "n": "Ann"}, {"id": 2, "n": "Bo"}]}},
            {"on": "join", "after": 0.2, "send": {"t": "friendreq", "from": 3, "name": "Cy"}})",
         [](XInput& input) {
             input.click(1100, 80);
             input.click(1100, 110);
             input.click(1100, 135);
             input.click(1140, 692);  // the toast's Accept
         },
         [this] { return sentOfTypes(*server, {"friend", "friendans"}).size() >= 2; });
    EXPECT_EQ(sentOfTypes(*server, {"friend", "friendans"}),
              (std::vector<std::string>{R"({"t":"friend","to":2})", R"({"accept":true,"from":3,"t":"friendans"})"}));
}

TEST_F(ClientHudInput, ASettingsSwitchChangesTheSettingsFile) {
    const std::string settingsFile = folder / "data/Zandrel/Player/settings.txt";
    play("", [](XInput& input) {
        input.key("Escape");
        input.click(560, 165);  // the Settings tab
        input.click(868, 226);  // the shadows switch
    }, [&settingsFile] { return readFile(settingsFile) == "0 0 0.5\n"; });
    EXPECT_EQ(readFile(settingsFile), "0 0 0.5\n");
}

}  // namespace

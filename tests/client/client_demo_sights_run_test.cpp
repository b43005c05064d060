// What a player of the demo sees: the demo web API's pictures the right way
// up (the game's picture on the loading screen, its sky above its grass), and
// the player's own chat line as a bubble over the character's head. The
// built client against the test game server and the demo web API.
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <string>

#include "core/json.h"
#include "tests/client/game_server_process.h"
#include "tests/client/loaded_game.h"
#include "tests/client/player_process.h"
#include "tests/client/ppm_image.h"
#include "tests/client/web_api_process.h"
#include "tests/support/child_process.h"
#include "tests/support/x_input.h"

namespace {

using Rgb = std::array<int, 3>;

Ppm capture(XInput& input) {
    Ppm image;
    image.pixels = input.pixels(image.width, image.height);
    return image;
}

bool near(const Rgb& a, const Rgb& b, int tolerance) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tolerance) return false;
    return true;
}

// The demo scene without its GUI, so that the loading screen stays up.
std::string demoSceneWithoutGui() {
    const zan::Json scene = zan::Json::parse(readFile(ZAN_DEMO_SCENE));
    zan::Json::Array rules;
    for (const zan::Json& rule : scene.at("rules").array())
        if (rule.at("send").at("t").str() != "gui") rules.push_back(rule);
    return zan::Json(zan::Json::Object{{"character", scene.at("character")}, {"rules", rules}}).dump();
}

TEST(DemoPictures, TheLoadingScreenShowsTheGameWithItsSkyAboveItsGrass) {
    OwnDisplay display;
    ASSERT_TRUE(display.ok()) << "no display of its own";
    TempFolder folder;
    WebApiProcess web(ZAN_DEMO_WEB);
    ASSERT_GT(web.port(), 0) << "the web API did not start";
    GameServerProcess server(folder, demoSceneWithoutGui());
    ASSERT_TRUE(server.started());
    ChildProcess player = startPlayer(
        folder, {"--port", std::to_string(server.port()), "--api", web.base(), "--seconds", "60"},
        {{"DISPLAY", display.name()}, {"ASAN_OPTIONS", "detect_leaks=0"}});
    XInput input(display, "Zandrel Player");
    ASSERT_TRUE(input.ok()) << "no client window";

    // In a 1280 x 720 window the picture fills (400, 110) to (880, 380) of
    // the loading screen, over its background; the place is the background's
    // colour until the welcome, then a dark grey rectangle until the picture
    // has come.
    const Rgb background{14, 17, 23}, placeholder{28, 33, 43};
    const auto pictureShown = [&](const Rgb& inside) {
        return !near(inside, background, 6) && !near(inside, placeholder, 6);
    };
    Ppm screen;
    ASSERT_TRUE(eventually([&] {
        screen = capture(input);
        return screen.width == 1280 && screen.height == 720 && near(screen.at(10, 10), background, 3) &&
               pictureShown(screen.at(420, 125)) && pictureShown(screen.at(420, 365));
    })) << "the game's picture on the loading screen";
    const Rgb top = screen.at(420, 125), bottom = screen.at(420, 365);
    EXPECT_TRUE(top[2] > top[0] + 60 && top[2] > top[1]) << "sky at the top: " << top[0] << " " << top[1] << " "
                                                          << top[2];
    EXPECT_TRUE(bottom[1] > bottom[0] + 40 && bottom[1] > bottom[2] + 40)
        << "grass at the bottom: " << bottom[0] << " " << bottom[1] << " " << bottom[2];

    player.signal(SIGTERM);
    EXPECT_TRUE(player.wait(std::chrono::seconds(30)));
}

// Pixels of the rectangle that show a chat bubble's dark panel now and did not before.
int newBubblePixels(const Ppm& before, const Ppm& after, int x, int y, int width, int height) {
    // The panel's colour, nearly opaque over the demo's sky.
    const Rgb panel{21, 31, 48};
    int count = 0;
    for (int py = y; py < y + height; ++py)
        for (int px = x; px < x + width; ++px)
            if (near(after.at(px, py), panel, 12) && !near(before.at(px, py), panel, 12)) ++count;
    return count;
}

TEST(DemoChat, OnesOwnLineShowsAsABubbleOverOnesHead) {
    OwnDisplay display;
    ASSERT_TRUE(display.ok()) << "no display of its own";
    TempFolder folder;
    loadedgame::PictureApi api;
    // The demo's character alone on a baseplate under the demo's sky; the
    // server sends every chat line back to every player.
    GameServerProcess server(folder, R"({"character": {"spawn": [0, 0]}, "rules": [
        {"on": "join", "send": {"t": "welcome", "name": "$name"}})" + loadedgame::kEmptyGui + R"(,
        {"on": "join", "send": {"t": "players", "list": [{"id": 1, "n": "$name"}]}},
        {"on": "join", "every": 0.05, "reliable": false, "send": {"t": "snapshot", "time": "$now", "full": true,
         "lighting": {"clock": 14, "sky": [0.53, 0.74, 0.92], "fog": [0.53, 0.74, 0.92], "fogStart": 120, "fogEnd": 480},
         "gone": [], "parts": [{"id": 1, "n": "Baseplate", "p": [0, -0.5, 0], "s": [128, 1, 128], "c": [0.35, 0.6, 0.3]}]}},
        {"on": "chat", "reply": "chat"}]})");
    ASSERT_TRUE(server.started());
    ChildProcess player = startPlayer(
        folder, {"--port", std::to_string(server.port()), "--api", api.base(), "--seconds", "90"},
        {{"DISPLAY", display.name()}, {"ASAN_OPTIONS", "detect_leaks=0"}});
    XInput input(display, "Zandrel Player");
    ASSERT_TRUE(input.ok()) << "no client window";
    ASSERT_TRUE(loadedgame::waitUntilInputIsTaken(server, [&] { input.key("BackSpace"); }));

    input.key("Return");
    // The chat window opens at the left; what is right of it is the world.
    const Ppm before = capture(input);
    input.type("hello bubble");
    input.key("Return");
    ASSERT_TRUE(eventually([&] { return loadedgame::received(server, "chat"); }));
    int shown = 0;
    EXPECT_TRUE(eventually([&] {
        shown = newBubblePixels(before, capture(input), 340, 0, 600, 420);
        return shown > 1000;
    })) << "the bubble over the character: " << shown << " pixels";

    player.signal(SIGTERM);
    EXPECT_TRUE(player.wait(std::chrono::seconds(30)));
}

}  // namespace

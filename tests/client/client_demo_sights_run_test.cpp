// What a player of the demo sees: the demo web API's pictures the right way
// up (the game's picture on the loading screen, its sky above its grass; the
// headshots and the site icon in the menu), and the player's own chat line
// as a bubble over the character's head: the built client against the test
// game server and the demo web API.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <string>

#include "core/json.h"
#include "tests/client/loaded_game.h"
#include "tests/client/player_process.h"
#include "tests/client/window_capture.h"
#include "tests/support/child_process.h"
#include "tests/support/game_server_process.h"
#include "tests/support/ppm_image.h"
#include "tests/support/web_api_process.h"
#include "tests/support/x_input.h"

namespace {

using Rgb = std::array<int, 3>;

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
    ChildProcess player = startPlayerOn(
        display, folder, {"--port", std::to_string(server.port()), "--api", web.base(), "--seconds", "60"});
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

TEST(DemoPictures, TheMenuShowsTheIconAndTheHeadshotsUpright) {
    OwnDisplay display;
    ASSERT_TRUE(display.ok()) << "no display of its own";
    TempFolder folder;
    WebApiProcess web(ZAN_DEMO_WEB);
    ASSERT_GT(web.port(), 0) << "the web API did not start";
    GameServerProcess server(folder, readFile(ZAN_DEMO_SCENE));
    ASSERT_TRUE(server.started());
    // The settings menu open on its Players page once the game is loaded.
    ChildProcess player =
        startPlayerOn(display, folder,
                      {"--port", std::to_string(server.port()), "--api", web.base(), "--seconds", "60", "--menu", "0"});
    XInput input(display, "Zandrel Player");
    ASSERT_TRUE(input.ok()) << "no client window";

    // In a 1280 x 720 window the menu's two player rows show their headshots
    // at (382, 200) and (382, 252), 40 x 40, in place of grey squares; the
    // menu button shows the site icon, a white Z on blue, at (14, 14), 28 x
    // 28, dimmed with the world behind the open menu.
    const Rgb skin{255, 204, 153}, redShirt{200, 40, 50}, blueShirt{51, 102, 204}, backdrop{40, 52, 80};
    const int rows[] = {200, 252};
    // A headshot's colours at full strength, once the menu has faded in.
    const auto headshotColour = [&](const Rgb& c) {
        return near(c, skin, 10) || near(c, redShirt, 10) || near(c, blueShirt, 10) || near(c, backdrop, 10);
    };
    const auto light = [](const Rgb& c) {
        return std::min({c[0], c[1], c[2]}) > 120 && std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}) < 30;
    };
    const auto lightIn = [&](const Ppm& screen, int x, int y, int side) {
        for (int py = y; py < y + side; ++py)
            for (int px = x; px < x + side; ++px)
                if (light(screen.at(px, py))) return true;
        return false;
    };
    Ppm screen;
    ASSERT_TRUE(eventually([&] {
        screen = capture(input);
        if (screen.width != 1280 || screen.height != 720 || !lightIn(screen, 14, 14, 28)) return false;
        for (int top : rows)
            if (!headshotColour(screen.at(402, top + 12)) || !headshotColour(screen.at(402, top + 34))) return false;
        return true;
    })) << "the menu with the pictures";
    for (int top : rows) {
        EXPECT_TRUE(near(screen.at(402, top + 12), skin, 10)) << "the face at the top of the headshot at " << top;
        EXPECT_FALSE(near(screen.at(402, top + 34), skin, 10)) << "the shirt at the bottom of the headshot at " << top;
    }
    // The Z's stroke runs from the top bar's right end down to the bottom
    // bar's left end: a third of the way down it is right of the middle.
    EXPECT_TRUE(light(screen.at(32, 25))) << "the icon's Z upright";
    EXPECT_FALSE(light(screen.at(23, 25))) << "the icon's Z upright";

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
    ChildProcess player = startPlayerOn(
        display, folder, {"--port", std::to_string(server.port()), "--api", api.base(), "--seconds", "90"});
    XInput input(display, "Zandrel Player");
    ASSERT_TRUE(input.ok()) << "no client window";
    ASSERT_TRUE(loadedgame::waitUntilInputIsTaken(server, [&] { input.key("BackSpace"); }));
    // Keys are taken while the loading screen still fades out, and its
    // picture's dark place lies where the bubble will show.
    ASSERT_TRUE(eventually([&] { return loadedgame::loadingGone(player.out()); }));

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

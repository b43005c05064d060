// The purchase dialog as a player meets it: the built client against the
// test game server, which offers a game pass; the offer shows with its
// picture from the web API, a real click on "Buy now" answers the server,
// and the result the server sends back is shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/client/loaded_game.h"
#include "tests/client/player_process.h"
#include "tests/client/window_capture.h"
#include "tests/support/child_process.h"
#include "tests/support/game_server_process.h"
#include "tests/support/loopback_server.h"
#include "tests/support/ppm_image.h"
#include "tests/support/x_input.h"

namespace {

using Rgb = std::array<int, 3>;

// The ".rgba" bytes of a side x side picture, all white.
std::string whitePicture(unsigned side) {
    std::string bytes{0, static_cast<char>(side), 0, static_cast<char>(side)};
    bytes.append(std::size_t{side} * side * 4, '\xff');
    return bytes;
}

bool near(const Rgb& a, const Rgb& b) {
    for (int i = 0; i < 3; ++i)
        if (a[i] - b[i] > 3 || b[i] - a[i] > 3) return false;
    return true;
}

// Pixels of the rectangle as bright as the dialog's texts.
int textPixels(const Ppm& image, int x, int y, int width, int height) {
    int lit = 0;
    for (int py = y; py < y + height; ++py)
        for (int px = x; px < x + width; ++px) {
            const Rgb c = image.at(px, py);
            if (c[0] + c[1] + c[2] > 500) ++lit;
        }
    return lit;
}

// A whole game session: the welcome, the player list, the GUI and a stream
// of snapshots, then the offer of game pass 9 (token 5) half a second in;
// the server answers a decision with a purchase.
std::string offeringScenario() {
    return R"({"rules": [
        {"on": "join", "send": {"t": "welcome", "name": "Ann"}},
        {"on": "join", "send": {"t": "players", "list": [{"id": 1, "n": "Ann"}]}},
        {"on": "join", "send": {"t": "gui", "uid": 1, "tree": {"c": "PlayerGui", "n": "PlayerGui"}}},
        {"on": "join", "every": 0.1, "send": {"t": "snapshot", "time": "$now", "full": true, "parts": []}},
        {"on": "join", "after": 0.5, "send": {"t": "pass_offer", "kind": "pass", "token": 5, "name": "Sword",
            "price": 25, "affordable": true, "remaining": 75, "image": true, "image_id": 9}},
        {"on": "pass_decision", "after": 0.1, "send": {"t": "pass_result", "status": "purchased", "balance": 75,
            "pass_id": 9, "owns": true}}]})";
}

class ClientPassDialog : public testing::Test {
protected:
    void SetUp() override {
        server.emplace(folder, offeringScenario());
        ASSERT_TRUE(server->started());
    }
    // A run with `more` options on the test's own display.
    ChildProcess start(const std::vector<std::string>& more) {
        return startPlayerOn(display, folder, loadedgame::gameArgs(server->port(), web.url(""), more));
    }
    void finish(ChildProcess& player) {
        ASSERT_TRUE(player.wait(std::chrono::seconds(90)));
        EXPECT_EQ(player.exitCode(), 0) << player.out() << player.err();
        server->stop();
    }
    std::vector<std::string> decisions() const {
        std::vector<std::string> found;
        for (const zan::Json& entry : server->record())
            if (entry.at("message").at("t").str() == "pass_decision") found.push_back(entry.at("message").dump());
        return found;
    }

    OwnDisplay display;
    TempFolder folder;
    // The web API: every picture is white.
    zantest::LoopbackServer web{[](const std::string&) {
        return zantest::answer(zantest::httpText(200, whitePicture(4)));
    }};
    std::optional<GameServerProcess> server;
    const std::string shot = folder / "dialog.ppm";
};

TEST_F(ClientPassDialog, AnOfferShowsItsPanelPictureAndButtons) {
    ChildProcess player = start(loadedgame::screenshotOnceLoaded(shot));
    finish(player);
    const Ppm image = readPpm(shot);
    ASSERT_EQ(image.width, 1280);
    ASSERT_EQ(image.height, 720);
    // The panel (385, 214, 510, 292) over a dark veil.
    EXPECT_PRED2(near, image.at(400, 230), (Rgb{26, 33, 48})) << "the panel";
    const Rgb veil = image.at(100, 360);
    EXPECT_LT(veil[0] + veil[1] + veil[2], 250) << "the veil darkens the bright sky";
    EXPECT_PRED2(near, image.at(640, 266), (Rgb{255, 255, 255})) << "the picture, downloaded";
    EXPECT_PRED2(near, image.at(760, 455), (Rgb{36, 94, 209})) << "Buy now";
    EXPECT_PRED2(near, image.at(420, 455), (Rgb{48, 59, 79})) << "Cancel";
    EXPECT_GT(textPixels(image, 395, 322, 490, 28), 50) << "the question";
    EXPECT_GT(textPixels(image, 395, 363, 490, 50), 60) << "the price and the balance";
    EXPECT_TRUE(decisions().empty());
    const auto requests = web.requests();
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const std::string& request) {
        return zantest::requestTarget(request) == "/render/pass/9.rgba";
    }));
}

TEST_F(ClientPassDialog, BuyNowIsSentAndThePurchaseShown) {
    ChildProcess player = start(loadedgame::outerBound());
    Ppm image;
    {
        XInput input(display, "Zandrel Player");
        ASSERT_TRUE(input.ok()) << "no client window";
        ASSERT_TRUE(eventually([&] { return near(capture(input).at(760, 455), {36, 94, 209}); })) << "Buy now";
        input.click(809, 467);  // Buy now
        // What the window shows once the result's OK button has come.
        ASSERT_TRUE(eventually([&] {
            image = capture(input);
            return near(image.at(760, 412), {36, 94, 209});
        })) << "OK";
    }
    loadedgame::endRunWhen(player, [] { return true; });
    finish(player);
    EXPECT_EQ(decisions(), std::vector<std::string>{R"({"buy":true,"t":"pass_decision","token":5})"});

    // "Gamepass purchased!" in the result's 208 pixel panel (385, 256), with OK.
    EXPECT_PRED2(near, image.at(400, 270), (Rgb{26, 33, 48})) << "the panel";
    EXPECT_PRED2(near, image.at(760, 412), (Rgb{36, 94, 209})) << "OK";
    EXPECT_GT(textPixels(image, 395, 280, 490, 28), 50) << "the heading";
    EXPECT_GT(textPixels(image, 395, 324, 490, 20), 30) << "the new balance";
    EXPECT_LT(image.at(640, 230)[0], 60) << "no picture with a result";
}

}  // namespace

// Downloaded assets on the world as a player sees them: the built client
// against the test game server, with a loopback web API serving a catalog
// mesh, its picture and clothing; checked by its screenshot. A crowd wearing
// 200 distinct pictures shows all of them, each fetched once, checked on its
// window once every picture has come.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/client/crowd_scenarios.h"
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

using crowd::solidPicture;

// A cube from -1 to 1 with a texture coordinate on every corner; coloured
// vertices give the untextured one its own colour.
std::string cubeMesh(const std::string& colour) {
    std::string text = "# cube\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
    for (int i = 0; i < 8; ++i)
        text += "v " + std::to_string(i & 1 ? 1 : -1) + " " + std::to_string(i & 2 ? 1 : -1) + " " +
                std::to_string(i & 4 ? 1 : -1) + " " + colour + "\n";
    for (const char* face : {"1 2 4 3", "5 6 8 7", "1 2 6 5", "3 4 8 7", "1 3 7 5", "2 4 8 6"}) {
        std::string line = "f";
        int corner = 1;
        for (const char* c = face; *c; ++c)
            if (*c != ' ') line += " " + std::string(1, *c) + "/" + std::to_string(corner++);
        text += line + "\n";
    }
    return text;
}

// The web API: item 7 a textured cube (magenta picture), item 8 a cube of
// yellow vertices, 21 an orange shirt, 22 purple pants, and the overlays'
// pictures; nothing else.
zantest::Reply webApi(const std::string& request) {
    const std::string target = zantest::requestTarget(request);
    const auto ok = [](const std::string& body) { return zantest::answer(zantest::httpText(200, body)); };
    if (target == "/items/7/mesh") return ok(cubeMesh(""));
    if (target == "/items/7/texture?rgba=1") return ok(solidPicture(4, 4, {255, 0, 255}));
    if (target == "/items/8/mesh") return ok(cubeMesh("1 1 0"));
    if (target == "/items/21/clothing") return ok(solidPicture(8, 8, {255, 128, 0}));
    if (target == "/items/22/clothing") return ok(solidPicture(8, 8, {128, 0, 255}));
    if (zantest::Reply picture; loadedgame::pictureReply(request, picture)) return picture;
    return zantest::answer(zantest::httpText(404, "no such item"));
}

std::string characterParts(const std::string& model, double x, double z, const std::string& extra) {
    std::string parts;
    const std::array<std::pair<const char*, std::array<double, 4>>, 6> body{{{"Torso", {0, 3, 0, 2}},
                                                                               {"Head", {0, 4.5, 0, 1}},
                                                                               {"Left Arm", {-1.5, 3, 0, 2}},
                                                                               {"Right Arm", {1.5, 3, 0, 2}},
                                                                               {"Left Leg", {-0.5, 1, 0, 2}},
                                                                               {"Right Leg", {0.5, 1, 0, 2}}}};
    static int id = 100;
    for (const auto& [name, place] : body) {
        const double width = std::string(name) == "Torso" || std::string(name) == "Head" ? 2 : 1;
        parts += R"(, {"id": )" + std::to_string(++id) + R"(, "n": ")" + name + R"(", "m": ")" + model +
                 R"(", "r": 0, "o": [)" + std::to_string(x) + ", 3, " + std::to_string(z) + R"(], "p": [)" +
                 std::to_string(x + place[0]) + ", " + std::to_string(place[1]) + ", " + std::to_string(z) +
                 R"(], "s": [)" + std::to_string(width) + ", " + std::to_string(place[3]) + R"(, 1])" + extra + "}";
    }
    return parts;
}

// The plate, a textured and a vertex-coloured catalog mesh, a white block
// hovering over the plate, the player in an orange shirt and purple pants,
// and Builder (all cyan) 16 units away, who dies after 4 s: its snapshots
// then carry health 0 and hide its body, and its pieces lie around for the
// 5 s that debris lasts. The GUI comes just after the death, so that the
// loading screen, which waits for it, goes only once the pieces are there.
std::string sceneScenario() {
    const std::string world = R"({"id": 1, "n": "Baseplate", "p": [0, -0.5, 0], "s": [60, 1, 60], "c": [0.3, 0.6, 0.3]},
        {"id": 2, "n": "Crate", "p": [-6, 2, -6], "s": [4, 4, 4], "c": [0.5, 0.5, 0.5], "mesh": 7, "tex": true},
        {"id": 3, "n": "Lamp", "p": [-11, 2, 1], "s": [2, 2, 2], "c": [0.5, 0.5, 0.5], "mesh": 8},
        {"id": 4, "n": "Hover", "p": [8, 6, -2], "s": [2, 2, 2], "c": [1, 1, 1]})" +
                              characterParts("Player", 0, 0, R"(, "c": [0.2, 0.3, 0.8], "sh": 21, "pa": 22)");
    const auto snapshot = [&](const std::string& builderExtra) {
        return R"({"t": "snapshot", "time": "$now", "full": true, "lighting": )" + std::string(crowd::kFlatLighting) +
               R"(, "parts": [)" + world + characterParts("Builder", 0, -16, builderExtra) + "]}";
    };
    return R"({"rules": [
        {"on": "join", "send": {"t": "welcome", "name": "Player", "opts": {"shadows": false}}})" +
           loadedgame::kPlayersAndSnapshots + R"(,
        {"on": "join", "after": 4.2, "send": {"t": "gui"}},
        {"on": "join", "every": 0.05, "times": 80, "send": )" +
           snapshot(R"(, "c": [0, 1, 1], "hp": 1)") + R"(},
        {"on": "join", "after": 4, "every": 0.05, "send": )" +
           snapshot(R"(, "c": [0, 1, 1], "hp": 0, "t": 1)") + "}]}";
}

// Where a world point lands in the 1280 x 720 screenshot (the camera follows
// the player's torso at the origin from 20 units at pitch 0.45).
std::array<int, 2> screenPoint(double x, double y, double z) {
    const double pitch = 0.45, distance = 20, width = 1280, height = 720;
    const double eye[3] = {0, 4.5 + distance * std::sin(pitch), distance * std::cos(pitch)};
    const double forward[3] = {0, -std::sin(pitch), -std::cos(pitch)};
    const double up[3] = {0, std::cos(pitch), -std::sin(pitch)};
    const double v[3] = {x - eye[0], y - eye[1], z - eye[2]};
    const double depth = v[0] * forward[0] + v[1] * forward[1] + v[2] * forward[2];
    const double rise = v[1] * up[1] + v[2] * up[2];
    const double tanHalf = std::tan(30 * 3.141592653589793 / 180);
    return {static_cast<int>((v[0] / (depth * tanHalf * width / height) + 1) / 2 * width),
            static_cast<int>((1 - rise / (depth * tanHalf)) / 2 * height)};
}

void expectNear(const Rgb& actual, const Rgb& expected, int tolerance, const std::string& what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << what << ", channel " << i;
}

TEST(ClientAssets, ScreenshotShowsMeshesClothingDebrisAndShadows) {
    TempFolder folder;
    zantest::LoopbackServer api(webApi);
    GameServerProcess server(folder, sceneScenario());
    ASSERT_TRUE(server.started());
    const std::string shot = folder / "assets.ppm";
    // As in the world test: the software driver's caches would look like
    // leaks to the leak checker, so this run skips the check.
    ChildProcess player =
        startPlayer(folder, loadedgame::gameArgs(server.port(), api.url(""), loadedgame::screenshotOnceLoaded(shot)),
                    {{"ASAN_OPTIONS", "detect_leaks=0"}});
    ASSERT_TRUE(player.wait(std::chrono::seconds(90))) << "the client did not stop";
    ASSERT_EQ(player.exitCode(), 0) << player.out() << player.err();
    const Ppm image = readPpm(shot);
    ASSERT_EQ(image.width, 1280);
    const auto at = [&](std::array<int, 2> p) { return image.at(p[0], p[1]); };

    expectNear(at(screenPoint(-6, 2, -4)), {255, 0, 255}, 2, "the textured catalog mesh");
    expectNear(at(screenPoint(-11, 2, 2)), {255, 255, 0}, 2, "the catalog mesh of coloured vertices");
    expectNear(at(screenPoint(0, 2.5, 0.5)), {255, 128, 0}, 2, "the shirt on the player's back");
    expectNear(at(screenPoint(-0.5, 0.8, 0.5)), {128, 0, 255}, 2, "the pants on the player's leg");
    expectNear(at(screenPoint(-1.5, 2.5, 0.5)), {255, 128, 0}, 2, "the shirt's sleeve");
    expectNear(at(screenPoint(8, 6, -1)), {255, 255, 255}, 1, "the hovering block");

    // The block's shadow falls onto the plate 6 units below, shifted towards
    // -x and -z; the game does not offer the shadows setting, so they show.
    expectNear(at(screenPoint(4.6, 0, -4.6)), {50, 99, 50}, 2, "the shadow on the plate");
    expectNear(at(screenPoint(4.6, 0, 1)), {77, 153, 77}, 1, "the plate beside the shadow");

    // Builder's body is hidden since its death; its pieces lie around.
    int cyan = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const Rgb c = image.at(x, y);
            if (c[0] < 40 && c[1] > 200 && c[2] > 200) ++cyan;
        }
    EXPECT_GT(cyan, 200) << "debris of the dead character";

    // Each item was fetched once, and the cache holds it for the next session.
    int meshRequests = 0;
    for (const std::string& request : api.requests())
        if (zantest::requestTarget(request) == "/items/7/mesh") ++meshRequests;
    EXPECT_EQ(meshRequests, 1);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "data/Zandrel/Player/cache"));
}

// The pixels of the crowd's blue bodies, and of its red shirts and green
// pants, that a picture of it shows.
struct CrowdPixels {
    int body = 0;
    int dressed = 0;
};

CrowdPixels crowdPixels(const Ppm& image) {
    CrowdPixels counted;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const Rgb c = image.at(x, y);
            if (c[2] > 200 && c[0] < 60 && c[1] < 60) ++counted.body;
            if ((c[0] > 200 && c[1] < 60 && c[2] < 60) || (c[1] > 200 && c[0] < 60 && c[2] < 60)) ++counted.dressed;
        }
    return counted;
}

// Far past what the 200 downloads take even on a busy machine, where the
// frames that start them, six at a time, come slowly: a bound for a client
// that never gets there, not a time the warm-up is given.
constexpr auto kWarmUpBound = std::chrono::seconds(200);

TEST(ClientAssets, AHundredClothedCharactersAllShowDressedAndNothingIsFetchedAgain) {
    OwnDisplay display;
    ASSERT_TRUE(display.ok());
    TempFolder folder;
    zantest::LoopbackServer api([](const std::string& request) {
        const std::string target = zantest::requestTarget(request);
        if (target.ends_with("/clothing")) {
            const bool shirt = crowd::isShirt(std::stoi(target.substr(7)));
            return zantest::answer(
                zantest::httpText(200, solidPicture(64, 64, shirt ? Rgb{255, 0, 0} : Rgb{0, 255, 0})));
        }
        if (zantest::Reply picture; loadedgame::pictureReply(request, picture)) return picture;
        return zantest::answer(zantest::httpText(404, "no such item"));
    });
    const auto clothingRequests = [&] {
        std::size_t count = 0;
        for (const std::string& request : api.requests()) count += zantest::requestTarget(request).ends_with("/clothing");
        return count;
    };
    GameServerProcess server(folder, crowd::clothedCrowdScenario());
    ASSERT_TRUE(server.started());
    // No cache folder (its parent is a file): every fetch is a request, so
    // the web API sees each picture fetched again.
    std::ofstream(folder / "blocked") << "not a folder";
    ChildProcess player = startPlayer(
        folder, {"--port", std::to_string(server.port()), "--api", api.url(""), "--seconds", "300", "--zoom", "45"},
        {{"DISPLAY", display.name()},
         {"LIBGL_ALWAYS_SOFTWARE", "1"},
         {"ASAN_OPTIONS", "detect_leaks=0"},
         {"XDG_DATA_HOME", folder / "blocked/data"}});
    XInput window(display, "Zandrel Player");
    ASSERT_TRUE(window.ok()) << "no client window";

    // The warm-up: every picture asked for, then the whole crowd dressed on
    // the window.
    eventually([&] { return clothingRequests() >= 200 || !player.running(); }, kWarmUpBound);
    ASSERT_GE(clothingRequests(), 200u) << "the warm-up did not end";
    Ppm image;
    CrowdPixels seen;
    EXPECT_TRUE(eventually([&] {
        image = capture(window);
        seen = crowdPixels(image);
        return seen.body < 50 && seen.dressed > 20000;
    })) << "dressed pixels " << seen.dressed << ", undressed body pixels " << seen.body;
    EXPECT_EQ(image.width, 1280);

    // Nothing is fetched again while the dressed crowd stays in view: the
    // client runs on for 10 more frames (one movement message each), then
    // ends as closing its window does.
    const auto inputs = [&server] {
        int count = 0;
        for (const zan::Json& entry : server.record()) count += entry.at("message").at("t").str() == "input";
        return count;
    };
    const int inputsWhenDressed = inputs();
    loadedgame::endRunWhen(player, [&] { return inputs() >= inputsWhenDressed + 10 || !player.running(); });
    ASSERT_TRUE(player.wait(std::chrono::seconds(60))) << "the client did not stop";
    ASSERT_EQ(player.exitCode(), 0) << player.out() << player.err();
    EXPECT_EQ(clothingRequests(), 200u) << "pictures fetched again";
    std::printf("dressed pixels %d, body pixels %d\n", seen.dressed, seen.body);
}

}  // namespace

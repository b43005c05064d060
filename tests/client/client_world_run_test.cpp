// The world and the controls as a player sees and uses them: the built
// client against the test game server, checked by its screenshot and by the
// messages the server records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/json.h"
#include "tests/client/loaded_game.h"
#include "tests/client/player_process.h"
#include "tests/support/child_process.h"
#include "tests/support/game_server_process.h"
#include "tests/support/ppm_image.h"

namespace {

using zan::Json;
using Rgb = std::array<int, 3>;

// Flat light (ambient white, no sun) so that parts show exactly their
// colour; orange fog from 60 to 250 units.
constexpr const char* kLighting =
    R"({"clock": 14, "ambient": [1, 1, 1], "sun": [0, 0, 0], "sky": [0.53, 0.74, 0.92],
        "fog": [0.9, 0.5, 0.2], "fogStart": 60, "fogEnd": 250})";

// A grass plate around the origin, a red block close by, a grey block half
// into the fog, a white wall beyond the fog's end, the player's own
// character at the origin facing away from the camera, and Builder six
// units to its right, turned round to face the camera with a happy face.
// (Fog is worked out per vertex, so each part lies whole at one distance.)
// The heads carry the given health when it is not negative.
std::string sceneScenario(double playerHealth = -1, double builderHealth = -1) {
    const double pi = 3.141592653589793;
    const auto character = [&](const std::string& name, double x, double yaw, int firstId, double health) {
        const std::string common = R"(, "m": ")" + name + R"(", "r": )" + std::to_string(yaw) + R"(, "o": [)" +
                                   std::to_string(x) + ", 3, 0]";
        const std::string hp = health < 0 ? "" : R"(, "hp": )" + std::to_string(health);
        return R"({"id": )" + std::to_string(firstId) + R"(, "n": "Torso", "p": [)" + std::to_string(x) +
               R"(, 3, 0], "s": [2, 2, 1], "c": [0.2, 0.3, 0.8])" + common + "}, " + R"({"id": )" +
               std::to_string(firstId + 1) + R"(, "n": "Head", "f": "happy", "p": [)" + std::to_string(x) +
               R"(, 4.5, 0], "s": [2, 1, 1], "c": [1, 1, 0])" + common + hp + "}";
    };
    const std::string parts = R"({"id": 1, "n": "Baseplate", "p": [0, -0.5, 0], "s": [60, 1, 60], "c": [0.3, 0.6, 0.3]},
        {"id": 2, "n": "Block", "p": [-8, 2, -4], "s": [4, 4, 4], "c": [0.8, 0.2, 0.2]},
        {"id": 3, "n": "Misty", "p": [-20, 2, -140], "s": [6, 6, 6], "c": [0.8, 0.2, 0.2]},
        {"id": 4, "n": "Wall", "p": [0, 0, -450], "s": [400, 30, 2], "c": [1, 1, 1]}, )" +
                              character("Player", 0, 0, 10, playerHealth) + ", " +
                              character("Builder", 6, pi, 20, builderHealth);
    return R"({"rules": [
        {"on": "join", "send": {"t": "welcome", "name": "Player"}})" + loadedgame::kPlayersAndSnapshots +
           loadedgame::kEmptyGui + R"(,
        {"on": "join", "every": 0.05, "send": {"t": "snapshot", "time": "$now", "full": true,
            "lighting": )" +
           std::string(kLighting) + R"(, "parts": [)" + parts + "]}}]}";
}

// Where a world point lands in a 1280 x 720 screenshot: the camera follows
// the player's torso at (0, 3, 0) from 20 units at pitch 0.45, looking at
// 1.5 above it with a 60 degree vertical field of view; `shoulder` moves it
// to the right, as a locked mouse does (1.55 units).
std::array<int, 2> screenPoint(double x, double y, double z, double shoulder = 0) {
    const double pitch = 0.45, distance = 20, width = 1280, height = 720;
    const double eye[3] = {shoulder, 4.5 + distance * std::sin(pitch), distance * std::cos(pitch)};
    const double forward[3] = {0, -std::sin(pitch), -std::cos(pitch)};  // towards the target
    const double up[3] = {0, std::cos(pitch), -std::sin(pitch)};
    const double v[3] = {x - eye[0], y - eye[1], z - eye[2]};
    const double depth = v[0] * forward[0] + v[1] * forward[1] + v[2] * forward[2];
    const double side = v[0];  // the camera's right is +x
    const double rise = v[1] * up[1] + v[2] * up[2];
    const double tanHalf = std::tan(30 * 3.141592653589793 / 180);
    return {static_cast<int>((side / (depth * tanHalf * width / height) + 1) / 2 * width),
            static_cast<int>((1 - rise / (depth * tanHalf)) / 2 * height)};
}

void expectNear(const Rgb& actual, const Rgb& expected, int tolerance, const std::string& what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << what << ", channel " << i;
}

class ClientWorld : public testing::Test {
protected:
    static void finish(ChildProcess& process) {
        EXPECT_TRUE(process.wait(std::chrono::seconds(60))) << "the client did not stop";
        EXPECT_EQ(process.exitCode(), 0) << process.out() << process.err();
    }
    // The "input" messages the server recorded, checking that every one came
    // unreliably and everything else reliably.
    static std::vector<Json> inputs(const GameServerProcess& server) {
        std::vector<Json> found;
        for (const Json& entry : server.record()) {
            const Json& message = entry.at("message");
            if (!message.isObject()) continue;
            const bool isInput = message.at("t").str() == "input";
            EXPECT_EQ(entry.at("channel").num(-1), isInput ? 1 : 0) << entry.dump();
            if (isInput) found.push_back(message);
        }
        return found;
    }
    // The "input" messages the server has recorded so far.
    static std::vector<Json> inputMessages(const GameServerProcess& server) {
        std::vector<Json> found;
        for (const Json& entry : server.record())
            if (entry.at("message").at("t").str() == "input") found.push_back(entry.at("message"));
        return found;
    }
    struct Run {
        std::vector<Json> inputs;  // the "input" messages the client sent
        double seconds = 0;        // from its start to its exit, at least as long as it ran
    };
    // One run against a server that welcomes and sends nothing else, ended
    // once the "input" messages recorded so far satisfy `enough`.
    template <typename Enough>
    Run runUntilInputs(const std::vector<std::string>& extra, Enough&& enough,
                       const std::string& welcome = R"({"t": "welcome", "name": "Ann"})") {
        GameServerProcess server(folder, R"({"rules": [{"on": "join", "send": )" + welcome + "}" +
                                             loadedgame::kPlayersAndSnapshots + loadedgame::kEmptyGui + "]}");
        EXPECT_TRUE(server.started());
        std::vector<std::string> args = loadedgame::gameArgs(server.port(), api.base(), loadedgame::outerBound());
        args.insert(args.end(), extra.begin(), extra.end());
        // A locked mouse shows the crosshair, and blending it makes the
        // software GL driver build caches that it keeps until its module is
        // unloaded at exit, which the leak checker cannot tell from the
        // program's own. The crosshair is leak-checked in process
        // (client_drawing_test), so these runs skip the check.
        const auto started = std::chrono::steady_clock::now();
        ChildProcess player = startPlayer(folder, args, {{"ASAN_OPTIONS", "detect_leaks=0"}});
        loadedgame::endRunWhen(player, [&] { return enough(inputMessages(server)); });
        finish(player);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        server.stop();
        return {inputs(server), seconds};
    }
    // A run ended once the client has sent `count` "input" messages.
    std::vector<Json> runForInputs(const std::vector<std::string>& extra, std::size_t count,
                                   const std::string& welcome = R"({"t": "welcome", "name": "Ann"})") {
        return runUntilInputs(extra, [count](const std::vector<Json>& sent) { return sent.size() >= count; }, welcome)
            .inputs;
    }
    // The options of a run against `server` that screenshots the loaded game.
    std::vector<std::string> screenshotArgs(const GameServerProcess& server, const std::string& shot) const {
        return loadedgame::gameArgs(server.port(), api.base(), loadedgame::screenshotOnceLoaded(shot));
    }

    TempFolder folder;
    loadedgame::PictureApi api;
};

TEST_F(ClientWorld, ScreenshotShowsSkyPartsFogAndCharacters) {
    GameServerProcess server(folder, sceneScenario());
    ASSERT_TRUE(server.started());
    const std::string shot = folder / "world.ppm";
    // Lit geometry makes the software GL driver build caches that it keeps
    // until its module is unloaded at exit; the leak checker then cannot tell
    // them from the program's own. The same drawing is leak-checked in process
    // (client_world_drawing_test), so this run skips the check.
    ChildProcess player = startPlayer(folder, screenshotArgs(server, shot), {{"ASAN_OPTIONS", "detect_leaks=0"}});
    finish(player);
    const Ppm image = readPpm(shot);
    ASSERT_EQ(image.width, 1280);
    ASSERT_EQ(image.height, 720);
    const auto at = [&](std::array<int, 2> p) { return image.at(p[0], p[1]); };

    expectNear(image.at(640, 5), {135, 189, 235}, 0, "sky above the horizon");
    expectNear(at(screenPoint(4, 0, 8)), {77, 153, 77}, 1, "grass near the camera");
    expectNear(at(screenPoint(0, 0, -451)), {230, 128, 51}, 1, "the wall beyond the fog's end");
    const Rgb misty = at(screenPoint(-20, 2, -137));
    const Rgb red{204, 51, 51}, fog{230, 128, 51};
    for (int i = 0; i < 2; ++i) {
        EXPECT_GT(misty[i], std::min(red[i], fog[i]) + 5) << "a block half into the fog, channel " << i;
        EXPECT_LT(misty[i], std::max(red[i], fog[i]) - 5) << "a block half into the fog, channel " << i;
    }

    expectNear(at(screenPoint(-8, 4, -4)), {204, 51, 51}, 1, "the red block's top");
    expectNear(image.at(640, 360), {255, 255, 0}, 1, "the back of the player's head, where the camera looks");
    expectNear(at(screenPoint(0, 2.5, 0.5)), {51, 77, 204}, 1, "the player's torso");
    expectNear(at(screenPoint(6, 2.5, 0.5)), {51, 77, 204}, 1, "Builder's torso");

    // Builder faces the camera: its face's strokes darken its head; the back
    // of the player's head has none.
    const auto darkOnHead = [&](double x) {
        const std::array<int, 2> low = screenPoint(x - 0.9, 4.1, 0.5), high = screenPoint(x + 0.9, 4.9, 0.5);
        int dark = 0;
        for (int y = high[1]; y <= low[1]; ++y)
            for (int px = low[0]; px <= high[0]; ++px) {
                const Rgb c = image.at(px, y);
                if (c[0] + c[1] + c[2] < 250) ++dark;
            }
        return dark;
    };
    EXPECT_GT(darkOnHead(6), 30);
    EXPECT_EQ(darkOnHead(0), 0);
}

TEST_F(ClientWorld, ScreenshotShowsHealthBarsAndTheCrosshair) {
    // Builder is hurt; the player is too, but wears no bar of its own. Shift
    // lock from the settings file locks the mouse: crosshair and shoulder view.
    GameServerProcess server(folder, sceneScenario(0.5, 0.25));
    ASSERT_TRUE(server.started());
    const std::string settingsFolder = folder / "data/Zandrel/Player";
    std::filesystem::create_directories(settingsFolder);
    writeFile(settingsFolder + "/settings.txt", "1 1 0.5\n");
    const std::string shot = folder / "health.ppm";
    ChildProcess player = startPlayer(folder, screenshotArgs(server, shot), {{"ASAN_OPTIONS", "detect_leaks=0"}});
    finish(player);
    const Ppm image = readPpm(shot);
    ASSERT_EQ(image.width, 1280);
    ASSERT_EQ(image.height, 720);
    const auto at = [&](double x, double y, double z) {
        const std::array<int, 2> p = screenPoint(x, y, z, 1.55);
        return image.at(p[0], p[1]);
    };
    const auto sum = [](const Rgb& c) { return c[0] + c[1] + c[2]; };

    // The bar 1.6 above Builder's head, a quarter filled from its left end.
    expectNear(at(6 - 1.05, 6.1, 0), {230, 102, 38}, 2, "the bar's filled quarter");
    EXPECT_LT(sum(at(6 + 0.7, 6.1, 0)), 200) << "the bar's empty part is dark";
    EXPECT_GT(sum(at(0, 6.1, 0)), 250) << "no bar over the own head";

    // The 4 x 4 crosshair in the middle, white at 0.85.
    for (int y = 358; y < 362; ++y)
        for (int x = 638; x < 642; ++x)
            for (int channel : image.at(x, y)) EXPECT_GE(channel, 216) << x << "," << y;
    EXPECT_LT(std::min({image.at(635, 360)[0], image.at(635, 360)[1], image.at(635, 360)[2]}), 200);
}

TEST_F(ClientWorld, DemoWalksAndJumpsThroughUnreliableInputMessages) {
    // The run goes on until the character has walked in more than 10
    // messages, one of them a jump.
    const Run run = runUntilInputs({"--demo"}, [](const std::vector<Json>& sent) {
        int walking = 0;
        bool jumped = false;
        for (const Json& message : sent)
            if (message.at("x").num(0) != 0 || message.at("z").num(0) != 0) {
                ++walking;
                jumped = jumped || message.at("jump").boolean(false);
            }
        return sent.size() > 20 && walking > 10 && jumped;
    });
    const std::vector<Json>& sent = run.inputs;
    // About one every 0.033 s from the welcome on, never faster.
    ASSERT_GT(sent.size(), 20u);
    EXPECT_LE(sent.size(), run.seconds / 0.033 + 1);
    // The demo's camera turns from the welcome on, but the character stands
    // still until loading has ended.
    std::size_t loading = 0;
    double lastYaw = -1;
    for (; loading < sent.size() && sent[loading].at("x").num(1) == 0 && sent[loading].at("z").num(1) == 0; ++loading) {
        const double yaw = sent[loading].at("yaw").num(-1);
        EXPECT_GE(yaw, lastYaw);
        lastYaw = yaw;
        EXPECT_FALSE(sent[loading].at("jump").boolean(true)) << sent[loading].dump();
    }
    EXPECT_GT(loading, 0u);
    ASSERT_GT(sent.size() - loading, 10u);
    int jumps = 0;
    for (std::size_t i = loading; i < sent.size(); ++i) {
        const Json& message = sent[i];
        SCOPED_TRACE(message.dump());
        // The demo's camera turns 0.3 radians a second, and the character
        // walks forward and a little to the right of it.
        const double yaw = message.at("yaw").num(-1);
        EXPECT_GT(yaw, lastYaw);
        lastYaw = yaw;
        EXPECT_NEAR(message.at("x").num(), 0.4 * std::cos(yaw) - std::sin(yaw), 1e-9);
        EXPECT_NEAR(message.at("z").num(), -std::cos(yaw) - 0.4 * std::sin(yaw), 1e-9);
        EXPECT_FALSE(message.at("lock").boolean(true));
        // It jumps during the first 0.15 s of every two seconds.
        const double phase = std::fmod(yaw / 0.3, 2);
        const bool jump = message.at("jump").boolean(false);
        if (std::abs(phase - 0.15) > 1e-6) {
            EXPECT_EQ(jump, phase < 0.15);
        }
        if (jump) ++jumps;
    }
    EXPECT_GT(jumps, 0);
    EXPECT_LT(jumps, static_cast<int>(sent.size() - loading));
}

TEST_F(ClientWorld, SettingsFileAndZoomDecideTheMouseLock) {
    // No settings file: no shift lock, third person, nothing locked.
    std::vector<Json> sent = runForInputs({}, 4);
    ASSERT_FALSE(sent.empty());
    for (const Json& message : sent) EXPECT_FALSE(message.at("lock").boolean(true)) << message.dump();
    EXPECT_EQ(sent.front().dump(), R"({"jump":false,"lock":false,"t":"input","x":0,"yaw":0,"z":0})");

    // The lock is decided before the welcome is read, so a message in the
    // welcome's own frame still says unlocked; every later one says locked.
    const auto lockedAfterTheFirst = [](const std::vector<Json>& messages) {
        ASSERT_GT(messages.size(), 2u);
        for (std::size_t i = 1; i < messages.size(); ++i)
            EXPECT_TRUE(messages[i].at("lock").boolean(false)) << messages[i].dump();
    };

    // Zoomed in to first person from the start.
    lockedAfterTheFirst(runForInputs({"--zoom", "0"}, 4));

    // Shift lock switched on in the settings file the last session saved.
    const std::string folderPath = folder / "data/Zandrel/Player";
    std::filesystem::create_directories(folderPath);
    writeFile(folderPath + "/settings.txt", "1 1 0.5\n");
    lockedAfterTheFirst(runForInputs({}, 4));
    EXPECT_EQ(readFile(folderPath + "/settings.txt"), "1 1 0.5\n");  // read, not rewritten

    // A game that does not offer shift lock keeps the mouse free whatever the setting.
    sent = runForInputs({}, 4, R"({"t": "welcome", "name": "Ann", "opts": {"shiftlock": false}})");
    ASSERT_GT(sent.size(), 2u);
    for (const Json& message : sent) EXPECT_FALSE(message.at("lock").boolean(true)) << message.dump();
}

}  // namespace

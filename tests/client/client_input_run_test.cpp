// Real input reaching the player's GUI: the built client on a display of its
// own, whose pointer, buttons and keys the test works through the X server's
// test extension, against the test game server.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include "core/json.h"
#include "tests/client/loaded_game.h"
#include "tests/client/player_process.h"
#include "tests/support/child_process.h"
#include "tests/support/game_server_process.h"
#include "tests/support/x_input.h"

namespace {

// The remote event the scripts tell the server through, shared with it.
const std::string kPingEvent = R"([{"c": "Folder", "n": "Events", "k": [{"c": "RemoteEvent", "n": "Ping"}]}])";

// A GUI object node with a position and size in pixels.
std::string guiNode(const std::string& className, const std::string& name, int x, int y, int w, int h,
                    const std::string& more = "") {
    return R"({"c": ")" + className + R"(", "n": ")" + name + R"(", "p": {"Position": {"$": "u2", "v": [0, )" +
           std::to_string(x) + ", 0, " + std::to_string(y) + R"(]}, "Size": {"$": "u2", "v": [0, )" +
           std::to_string(w) + ", 0, " + std::to_string(h) + "]}" + more + "}}";
}

// A button whose local script tells the server "ready" when it starts and
// "clicked" when the button is activated.
std::string buttonScenario() {
    const std::string source =
        "local ping = game:GetService('ReplicatedStorage'):WaitForChild('Events'):WaitForChild('Ping') "
        "script.Parent:WaitForChild('Go').Activated:Connect(function() ping:FireServer('clicked') end) "
        "ping:FireServer('ready')";
    const std::string tree = R"({"c": "PlayerGui", "n": "PlayerGui", "k": [{"c": "ScreenGui", "n": "Main", "k": [)" +
                             guiNode("TextButton", "Go", 100, 400, 200, 80, R"(, "Text": "GO")") +
                             R"(, {"c": "LocalScript", "n": "Client", "p": {"Source": ")" + source + R"("}}]}]})";
    return loadedgame::guiGame(tree, kPingEvent);
}

// The first arguments of the "remote" messages the server got, in order.
std::vector<std::string> remotesSeen(const GameServerProcess& server) {
    std::vector<std::string> seen;
    for (const zan::Json& entry : server.record()) {
        const zan::Json& message = entry.at("message");
        if (message.at("t").str() == "remote") seen.push_back(message.at("args").array().at(0).str());
    }
    return seen;
}

TEST(ClientInput, AClickOnAButtonRunsItsScriptWhichTellsTheServer) {
    OwnDisplay display;
    ASSERT_TRUE(display.ok()) << "no display of its own";
    TempFolder folder;
    loadedgame::PictureApi api;
    GameServerProcess server(folder, buttonScenario());
    ASSERT_TRUE(server.started());
    ChildProcess player =
        startPlayerOn(display, folder, loadedgame::gameArgs(server.port(), api.base(), loadedgame::outerBound()));
    ASSERT_TRUE(eventually([&server] { return !remotesSeen(server).empty(); })) << player.out() << player.err();
    {
        XInput input(display, "Zandrel Player");
        ASSERT_TRUE(input.ok()) << "no client window";
        ASSERT_TRUE(loadedgame::waitUntilInputIsTaken(server, [&input] { input.key("BackSpace"); }));
        input.click(700, 300);  // beside the button: the world gets it
        input.click(200, 440);
    }
    loadedgame::endRunWhen(player, [&server] { return remotesSeen(server).size() >= 2; });
    ASSERT_TRUE(player.wait(std::chrono::seconds(60))) << "the client did not stop";
    EXPECT_EQ(player.exitCode(), 0) << player.out() << player.err();
    server.stop();
    EXPECT_EQ(remotesSeen(server), (std::vector<std::string>{"ready", "clicked"}));
}

// The player's character at the origin, a 4 x 4 panel part up and to its
// right whose back face carries a button on a SurfaceGui of the PlayerGui,
// and, when blocked, an opaque slab between the camera and the panel.
std::string surfaceScenario(bool blocked) {
    const std::string source =
        "local ping = game:GetService('ReplicatedStorage'):WaitForChild('Events'):WaitForChild('Ping') "
        "script.Parent:WaitForChild('Go').Activated:Connect(function() ping:FireServer('clicked') end) "
        "ping:FireServer('ready')";
    const std::string tree =
        R"({"c": "PlayerGui", "n": "PlayerGui", "k": [{"c": "SurfaceGui", "n": "Panel", "p": {"Face": "Back",
            "_SurfacePartId": 10, "_SurfaceCanQuery": true, "Active": true}, "k": [)" +
        guiNode("TextButton", "Go", 0, 0, 200, 200, R"(, "Text": "GO")") +
        R"(, {"c": "LocalScript", "n": "Client", "p": {"Source": ")" + source + R"("}}]}]})";
    std::string parts = R"({"id": 1, "n": "Torso", "m": "Ann", "r": 0, "o": [0, 3, 0], "p": [0, 3, 0],
                             "s": [2, 2, 1], "c": [0.2, 0.3, 0.8]},
                            {"id": 10, "n": "Panel", "p": [6, 4.5, -2], "s": [4, 4, 1], "c": [0.5, 0.5, 0.5]})";
    if (blocked) parts += R"(, {"id": 11, "n": "Slab", "p": [6, 4.5, 0], "s": [6, 6, 1], "c": [0.8, 0.2, 0.2]})";
    const std::string snapshots =
        R"(, {"on": "join", "every": 0.05, "send": {"t": "snapshot", "time": "$now", "full": true, "parts": [)" +
        parts + "]}}";
    return loadedgame::guiGame(tree, kPingEvent, snapshots);
}

// Where a world point lands on the 1280 x 720 window: the camera follows
// the torso at (0, 3, 0) from 20 units at pitch 0.45, looking at 1.5 above
// it with a 60 degree vertical field of view.
std::array<int, 2> screenPoint(double x, double y, double z) {
    const double pitch = 0.45, distance = 20, width = 1280, height = 720;
    const double eye[3] = {0, 4.5 + distance * std::sin(pitch), distance * std::cos(pitch)};
    const double v[3] = {x - eye[0], y - eye[1], z - eye[2]};
    const double depth = -v[1] * std::sin(pitch) - v[2] * std::cos(pitch);
    const double rise = v[1] * std::cos(pitch) - v[2] * std::sin(pitch);
    const double tanHalf = std::tan(30 * 3.141592653589793 / 180);
    return {static_cast<int>((v[0] / (depth * tanHalf * width / height) + 1) / 2 * width),
            static_cast<int>((1 - rise / (depth * tanHalf)) / 2 * height)};
}

TEST(ClientInput, AClickOnASurfaceButtonRunsItsScriptUnlessAPartHidesIt) {
    for (const bool blocked : {false, true}) {
        OwnDisplay display;
        ASSERT_TRUE(display.ok()) << "no display of its own";
        TempFolder folder;
        loadedgame::PictureApi api;
        GameServerProcess server(folder, surfaceScenario(blocked));
        ASSERT_TRUE(server.started());
        ChildProcess player =
            startPlayerOn(display, folder, loadedgame::gameArgs(server.port(), api.base(), loadedgame::outerBound()));
        ASSERT_TRUE(eventually([&server] { return !remotesSeen(server).empty(); })) << player.out() << player.err();
        {
            XInput input(display, "Zandrel Player");
            ASSERT_TRUE(input.ok()) << "no client window";
            ASSERT_TRUE(loadedgame::waitUntilInputIsTaken(server, [&input] { input.key("BackSpace"); }));
            std::this_thread::sleep_for(std::chrono::milliseconds(500));  // a few frames with the panel placed
            const auto [x, y] = screenPoint(6, 4.5, -1.5);
            input.click(x, y);
        }
        // A click that reaches the button is reported at once; one that does
        // not is given two seconds to show that nothing comes.
        const auto clicked = std::chrono::steady_clock::now();
        loadedgame::endRunWhen(player, [&] {
            return remotesSeen(server).size() >= 2 || std::chrono::steady_clock::now() - clicked > std::chrono::seconds(2);
        });
        ASSERT_TRUE(player.wait(std::chrono::seconds(60))) << "the client did not stop";
        EXPECT_EQ(player.exitCode(), 0) << player.out() << player.err();
        server.stop();
        const std::vector<std::string> expected =
            blocked ? std::vector<std::string>{"ready"} : std::vector<std::string>{"ready", "clicked"};
        EXPECT_EQ(remotesSeen(server), expected) << (blocked ? "behind the slab" : "in the open");
    }
}

// A TextBox that reports when it takes the focus and its text when it loses
// it, and a ScrollingFrame that reports where its canvas moved to.
std::string editingScenario() {
    const std::string source =
        "local ping = game:GetService('ReplicatedStorage'):WaitForChild('Events'):WaitForChild('Ping') "
        "local box = script.Parent:WaitForChild('Name') "
        "box.Focused:Connect(function() ping:FireServer('focused') end) "
        "box.FocusLost:Connect(function(enter) ping:FireServer('typed ' .. box.Text .. ' ' .. tostring(enter)) end) "
        "local list = script.Parent:WaitForChild('List') "
        "list:GetPropertyChangedSignal('CanvasPosition'):Connect(function() "
        "ping:FireServer('scrolled ' .. list.CanvasPosition.Y) end) "
        "ping:FireServer('ready')";
    const std::string tree =
        R"({"c": "PlayerGui", "n": "PlayerGui", "k": [{"c": "ScreenGui", "n": "Main", "k": [)" +
        guiNode("TextBox", "Name", 100, 200, 300, 50, R"(, "Text": "type here")") + ", " +
        guiNode("ScrollingFrame", "List", 600, 100, 300, 200,
                R"(, "CanvasSize": {"$": "u2", "v": [0, 0, 0, 2000]})") +
        R"(, {"c": "LocalScript", "n": "Client", "p": {"Source": ")" + source + R"("}}]}]})";
    return loadedgame::guiGame(tree, kPingEvent);
}

TEST(ClientInput, TypingIntoATextBoxAndTheWheelOnAScrollingFrameReachTheScripts) {
    OwnDisplay display;
    ASSERT_TRUE(display.ok()) << "no display of its own";
    TempFolder folder;
    loadedgame::PictureApi api;
    GameServerProcess server(folder, editingScenario());
    ASSERT_TRUE(server.started());
    ChildProcess player =
        startPlayerOn(display, folder, loadedgame::gameArgs(server.port(), api.base(), loadedgame::outerBound()));
    ASSERT_TRUE(eventually([&server] { return !remotesSeen(server).empty(); })) << player.out() << player.err();
    {
        XInput input(display, "Zandrel Player");
        ASSERT_TRUE(input.ok()) << "no client window";
        ASSERT_TRUE(loadedgame::waitUntilInputIsTaken(server, [&input] { input.key("BackSpace"); }));
        input.click(200, 225);
        // Typing waits until the box has the keyboard.
        ASSERT_TRUE(eventually([&server] { return remotesSeen(server).size() >= 2; })) << "the box took no focus";
        input.type("hi");
        input.key("BackSpace");
        input.type("o");
        input.key("Return");
        input.wheelDown(750, 200);
    }
    loadedgame::endRunWhen(player, [&server] { return remotesSeen(server).size() >= 4; });
    ASSERT_TRUE(player.wait(std::chrono::seconds(60))) << "the client did not stop";
    EXPECT_EQ(player.exitCode(), 0) << player.out() << player.err();
    server.stop();
    EXPECT_EQ(remotesSeen(server), (std::vector<std::string>{"ready", "focused", "typed ho true", "scrolled 48"}));
}

}  // namespace

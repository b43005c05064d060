// The player's GUI as the player sees it: the built client against the test
// game server, which sends a screen GUI with a local script and later an
// update of it; checked on the client's screenshot and output.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/json.h"
#include "tests/client/game_server_process.h"
#include "tests/client/loaded_game.h"
#include "tests/client/player_process.h"
#include "tests/client/ppm_image.h"
#include "tests/support/child_process.h"

namespace {

using Rgb = std::array<int, 3>;

// A GUI object node with a position and size in pixels and a background
// colour, more properties and the nodes of its children.
std::string guiNode(const std::string& className, const std::string& name, int x, int y, int w, int h,
                    const std::string& colour, const std::string& more = "", const std::string& children = "") {
    return R"({"c": ")" + className + R"(", "n": ")" + name + R"(", "p": {"Position": {"$": "u2", "v": [0, )" +
           std::to_string(x) + ", 0, " + std::to_string(y) + R"(]}, "Size": {"$": "u2", "v": [0, )" +
           std::to_string(w) + ", 0, " + std::to_string(h) + R"(]}, "BackgroundColor3": {"$": "c3", "v": [)" +
           colour + "]}" + more + "}" + (children.empty() ? "" : R"(, "k": [)" + children + "]") + "}";
}

// The options of a run against `server` that screenshots the loaded game.
std::vector<std::string> loadedArgs(const GameServerProcess& server, const loadedgame::PictureApi& api,
                                    const std::string& shot) {
    return loadedgame::gameArgs(server.port(), api.base(), loadedgame::screenshotOnceLoaded(shot));
}

// A red panel, a blue label with white text, a green button with black
// text, and a local script; the panel's colour is the argument.
std::string playerGuiTree(const std::string& panelColour) {
    const std::string text = R"(, "TextColor3": {"$": "c3", "v": [1, 1, 1]}, "TextSize": 40)";
    return R"({"c": "PlayerGui", "n": "PlayerGui", "k": [{"c": "ScreenGui", "n": "Main", "k": [)" +
           guiNode("Frame", "Panel", 100, 100, 200, 100, panelColour) + ", " +
           guiNode("TextLabel", "Title", 400, 100, 400, 100, "0, 0, 1", R"(, "Text": "HELLO")" + text) + ", " +
           guiNode("TextButton", "Go", 100, 400, 200, 80, "0, 1, 0", R"(, "Text": "GO", "TextSize": 40)") + ", " +
           R"json({"c": "LocalScript", "n": "Client", "p": {"Source": "print('hello from the GUI')"}}]}]})json";
}

std::string guiScenario() {
    return R"({"rules": [
        {"on": "join", "send": {"t": "welcome", "name": "Ann"}})" + loadedgame::kPlayersAndSnapshots + R"(,
        {"on": "join", "send": {"t": "gui", "uid": 7, "tree": )" +
           playerGuiTree("1, 0, 0") + R"(}},
        {"on": "join", "after": 1, "send": {"t": "guiupdate", "tree": )" +
           playerGuiTree("1, 1, 0") + R"(}}]})";
}

// Pixels of the rectangle whose colour is within 40 of the given one.
int pixelsLike(const Ppm& image, int x, int y, int w, int h, const Rgb& colour) {
    int count = 0;
    for (int py = y; py < y + h; ++py)
        for (int px = x; px < x + w; ++px) {
            const Rgb c = image.at(px, py);
            if (std::abs(c[0] - colour[0]) + std::abs(c[1] - colour[1]) + std::abs(c[2] - colour[2]) < 40) ++count;
        }
    return count;
}

TEST(ClientGui, ScreenshotShowsTheGuiWhereTheLayoutPutsItAfterItsUpdate) {
    TempFolder folder;
    loadedgame::PictureApi api;
    GameServerProcess server(folder, guiScenario());
    ASSERT_TRUE(server.started());
    const std::string shot = folder / "gui.ppm";
    // Blending and textured quads make the software GL driver build caches
    // that it keeps until its module is unloaded at exit, which the leak
    // checker cannot tell from the program's own. The same drawing is
    // leak-checked in process (guiclient_drawing_test), so this run skips it.
    ChildProcess player = startPlayer(folder, loadedArgs(server, api, shot), {{"ASAN_OPTIONS", "detect_leaks=0"}});
    ASSERT_TRUE(player.wait(std::chrono::seconds(60))) << "the client did not stop";
    EXPECT_EQ(player.exitCode(), 0) << player.out() << player.err();
    server.stop();
    // The local script ran once, when the GUI loaded, and not again on the update.
    const std::string line = "[client script] hello from the GUI\n";
    EXPECT_NE(player.out().find(line), std::string::npos) << player.out();
    EXPECT_EQ(player.out().find(line), player.out().rfind(line)) << player.out();

    const Ppm image = readPpm(shot);
    ASSERT_EQ(image.width, 1280);
    ASSERT_EQ(image.height, 720);
    // The panel, yellow since the update, fills its rectangle and no more.
    EXPECT_EQ(pixelsLike(image, 100, 100, 200, 100, {255, 255, 0}), 200 * 100);
    EXPECT_EQ(pixelsLike(image, 100, 100, 200, 100, {255, 0, 0}), 0);
    EXPECT_EQ(pixelsLike(image, 90, 90, 220, 8, {255, 255, 0}), 0);
    EXPECT_EQ(pixelsLike(image, 302, 100, 10, 100, {255, 255, 0}), 0);

    // The label: blue, with white text in its middle and none at its ends.
    const int white = pixelsLike(image, 400, 100, 400, 100, {255, 255, 255});
    EXPECT_GT(white, 120);
    EXPECT_GT(pixelsLike(image, 400, 100, 400, 100, {0, 0, 255}), 400 * 100 - white - 3000);
    EXPECT_EQ(pixelsLike(image, 400, 100, 100, 100, {255, 255, 255}), 0);
    EXPECT_EQ(pixelsLike(image, 700, 100, 100, 100, {255, 255, 255}), 0);
    EXPECT_EQ(pixelsLike(image, 400, 100, 400, 25, {255, 255, 255}), 0);

    // The button: green, with dark text in its middle.
    EXPECT_GT(pixelsLike(image, 100, 400, 200, 80, {0, 255, 0}), 200 * 80 - 2500);
    EXPECT_GT(pixelsLike(image, 160, 410, 80, 60, {26, 26, 26}), 100);
    EXPECT_EQ(pixelsLike(image, 100, 400, 50, 80, {26, 26, 26}), 0);
}

// A local script that fires a remote event when it starts and shows what
// the server answers in the title.
std::string remoteScenario() {
    const std::string source =
        "local events = game:GetService('ReplicatedStorage'):WaitForChild('Events') "
        "local ping = events:WaitForChild('Ping') "
        "local title = script.Parent:WaitForChild('Title') "
        "ping.OnClientEvent:Connect(function(text) title.Text = text end) "
        "ping:FireServer('hello', 5)";
    const std::string tree =
        R"({"c": "PlayerGui", "n": "PlayerGui", "k": [{"c": "ScreenGui", "n": "Main", "k": [)" +
        guiNode("TextLabel", "Title", 400, 100, 400, 100, "0, 0, 1",
                R"(, "Text": "HI", "TextColor3": {"$": "c3", "v": [1, 1, 1]}, "TextSize": 40)") +
        R"(, {"c": "LocalScript", "n": "Client", "p": {"Source": ")" + source + R"("}}]}]})";
    return R"({"rules": [
        {"on": "join", "send": {"t": "welcome", "name": "Ann"}})" + loadedgame::kPlayersAndSnapshots + R"(,
        {"on": "join", "send": {"t": "gui", "uid": 7, "tree": )" + tree + R"(,
            "shared": [{"c": "Folder", "n": "Events", "k": [{"c": "RemoteEvent", "n": "Ping"}]}]}},
        {"on": "remote", "send": {"t": "remote", "name": "Events/Ping", "args": ["A MUCH LONGER TITLE NOW"]}}]})";
}

TEST(ClientGui, LocalScriptFiresARemoteEventAndShowsTheAnswer) {
    TempFolder folder;
    loadedgame::PictureApi api;
    GameServerProcess server(folder, remoteScenario());
    ASSERT_TRUE(server.started());
    const std::string shot = folder / "remote.ppm";
    ChildProcess player = startPlayer(folder, loadedArgs(server, api, shot), {{"ASAN_OPTIONS", "detect_leaks=0"}});
    ASSERT_TRUE(player.wait(std::chrono::seconds(60))) << "the client did not stop";
    EXPECT_EQ(player.exitCode(), 0) << player.out() << player.err();
    server.stop();

    int remotes = 0;
    for (const zan::Json& entry : server.record()) {
        const zan::Json& message = entry.at("message");
        if (message.at("t").str() != "remote") continue;
        ++remotes;
        EXPECT_EQ(message.dump(), R"({"args":["hello",5],"name":"Events/Ping","t":"remote"})");
        EXPECT_EQ(entry.at("channel").num(-1), 0) << "sent reliably";
    }
    EXPECT_EQ(remotes, 1);
    // The longer title reaches the label's outer quarters, which "HI" does not.
    const Ppm image = readPpm(shot);
    EXPECT_GT(pixelsLike(image, 400, 100, 100, 100, {255, 255, 255}), 10);
}

// A local script sets properties to math.huge: each reads as the largest
// length, so the limits for large values apply, not those for 0.
std::string infinityScenario() {
    const std::string source =
        "local main = script.Parent "
        "main:WaitForChild('Hidden').BackgroundTransparency = math.huge "
        "main:WaitForChild('Big').TextSize = math.huge "
        "main:WaitForChild('Round'):WaitForChild('Corner').CornerRadius = UDim.new(0, math.huge) "
        "main:WaitForChild('Ringed'):WaitForChild('Stroke').Thickness = math.huge "
        "main:WaitForChild('Scroll').ScrollBarThickness = math.huge "
        "print('all huge')";
    const std::string tree =
        R"({"c": "PlayerGui", "n": "PlayerGui", "k": [{"c": "ScreenGui", "n": "Main", "k": [)" +
        guiNode("Frame", "Hidden", 100, 100, 200, 100, "1, 0, 0") + ", " +
        guiNode("TextLabel", "Big", 400, 100, 800, 300, "0, 0, 1",
                R"(, "Text": "H", "TextColor3": {"$": "c3", "v": [1, 1, 1]})") + ", " +
        guiNode("Frame", "Round", 100, 300, 200, 200, "0, 1, 0", "", R"({"c": "UICorner", "n": "Corner"})") + ", " +
        guiNode("Frame", "Ringed", 100, 550, 100, 100, "1, 1, 0", "",
                R"({"c": "UIStroke", "n": "Stroke", "p": {"Color": {"$": "c3", "v": [1, 0, 1]}}})") + ", " +
        guiNode("ScrollingFrame", "Scroll", 1000, 450, 200, 200, "0, 0, 0.3",
                R"(, "CanvasSize": {"$": "u2", "v": [0, 0, 0, 1000]},
                   "ScrollBarImageColor3": {"$": "c3", "v": [1, 0.5, 0]})") +
        R"(, {"c": "LocalScript", "n": "Client", "p": {"Source": ")" + source + R"("}}]}]})";
    return R"({"rules": [
        {"on": "join", "send": {"t": "welcome", "name": "Ann"}})" + loadedgame::kPlayersAndSnapshots + R"(,
        {"on": "join", "send": {"t": "gui", "uid": 7, "tree": )" + tree + R"(}}]})";
}

// A local script that changes its parent's text and reads it back, and
// reads a renamed object through a chain of members from game.
std::string liveMembersScenario() {
    const std::string source =
        "script.Parent.Text = 'CHANGED' print('text ' .. script.Parent.Text) "
        "local old = game.ReplicatedStorage.Events old.Name = 'Old' "
        "local new = Instance.new('Folder', game.ReplicatedStorage) new.Name = 'Events' "
        "print('renamed ' .. tostring(game.ReplicatedStorage.Events == new))";
    std::string label = guiNode("TextLabel", "Title", 400, 100, 400, 100, "0, 0, 1", R"(, "Text": "HI")");
    label.pop_back();  // the node's closing brace: the script goes in as its child
    label += R"(, "k": [{"c": "LocalScript", "n": "Client", "p": {"Source": ")" + source + R"("}}]})";
    const std::string tree =
        R"({"c": "PlayerGui", "n": "PlayerGui", "k": [{"c": "ScreenGui", "n": "Main", "k": [)" + label + "]}]}";
    return R"({"rules": [
        {"on": "join", "send": {"t": "welcome", "name": "Ann"}})" + loadedgame::kPlayersAndSnapshots + R"(,
        {"on": "join", "send": {"t": "gui", "uid": 7, "tree": )" + tree + R"(,
            "shared": [{"c": "Folder", "n": "Events"}]}}]})";
}

TEST(ClientGui, LocalScriptReadsMembersAsTheyAreNow) {
    TempFolder folder;
    loadedgame::PictureApi api;
    GameServerProcess server(folder, liveMembersScenario());
    ASSERT_TRUE(server.started());
    // Not leak-checked, for the software GL driver's caches (see above).
    ChildProcess player = startPlayer(folder, loadedgame::gameArgs(server.port(), api.base(), loadedgame::outerBound()),
                                      {{"ASAN_OPTIONS", "detect_leaks=0"}});
    loadedgame::endRunWhen(player,
                           [&player] { return player.out().find("[client script] renamed") != std::string::npos; });
    ASSERT_TRUE(player.wait(std::chrono::seconds(60))) << "the client did not stop";
    EXPECT_EQ(player.exitCode(), 0) << player.out() << player.err();
    server.stop();
    EXPECT_NE(player.out().find("[client script] text CHANGED\n"), std::string::npos) << player.out();
    EXPECT_NE(player.out().find("[client script] renamed true\n"), std::string::npos) << player.out();
}

// Local scripts that nest listeners deep in native calls, and that connect
// five Heartbeat listeners which each run for almost the whole time budget.
std::string hostileScriptsScenario() {
    const std::string nesting =
        "local e = Instance.new('BindableEvent') "
        "local function nest(n) if n == 0 then e:Fire() else string.gsub('a', 'a', function() nest(n - 1) end) end end "
        "e.Event:Connect(function() nest(30) end) e:Fire() print('after nesting')";
    const std::string busy =
        "local rs = game:GetService('RunService') "
        "for i = 1, 5 do local done = false rs.Heartbeat:Connect(function() if done then return end done = true "
        "local t = os.clock() while os.clock() - t < 2.9 do end print('listener ' .. i) end) end";
    const std::string tree = R"({"c": "PlayerGui", "n": "PlayerGui", "k": [)"
                             R"({"c": "LocalScript", "n": "Nesting", "p": {"Source": ")" + nesting + R"("}},)"
                             R"({"c": "LocalScript", "n": "Busy", "p": {"Source": ")" + busy + R"("}}]})";
    return R"({"rules": [
        {"on": "join", "send": {"t": "welcome", "name": "Ann"}})" + loadedgame::kPlayersAndSnapshots + R"(,
        {"on": "join", "send": {"t": "gui", "uid": 7, "tree": )" + tree + R"(}}]})";
}

TEST(ClientGui, InfinitePropertiesMeetTheLimitsForLargeValues) {
    TempFolder folder;
    loadedgame::PictureApi api;
    GameServerProcess server(folder, infinityScenario());
    ASSERT_TRUE(server.started());
    const std::string shot = folder / "huge.ppm";
    ChildProcess player = startPlayer(folder, loadedArgs(server, api, shot), {{"ASAN_OPTIONS", "detect_leaks=0"}});
    ASSERT_TRUE(player.wait(std::chrono::seconds(60))) << "the client did not stop";
    EXPECT_EQ(player.exitCode(), 0) << player.out() << player.err();
    server.stop();
    ASSERT_NE(player.out().find("[client script] all huge"), std::string::npos) << player.out() << player.err();

    const Ppm image = readPpm(shot);
    // Transparency math.huge: no background at all.
    EXPECT_EQ(pixelsLike(image, 100, 100, 200, 100, {255, 0, 0}), 0);
    // TextSize math.huge: the 200 pixel text, not the 4 pixel one (which
    // has no pixel of full white).
    EXPECT_GT(pixelsLike(image, 400, 100, 800, 300, {255, 255, 255}), 800);
    // CornerRadius math.huge: a full round, its corners cut off.
    EXPECT_EQ(pixelsLike(image, 100, 300, 20, 20, {0, 255, 0}), 0);
    EXPECT_EQ(pixelsLike(image, 180, 380, 40, 40, {0, 255, 0}), 40 * 40);
    // Stroke thickness math.huge: the ring fills the whole frame.
    EXPECT_GT(pixelsLike(image, 100, 550, 100, 100, {255, 0, 255}), 100 * 100 - 300);
    // ScrollBarThickness math.huge: the thickest thumb, 24 pixels, at 0.8
    // over the frame's dark blue.
    const Rgb thumb{204, 102, 15};
    EXPECT_GT(pixelsLike(image, 1176, 450, 24, 30, thumb), 24 * 30 - 60);
    EXPECT_EQ(pixelsLike(image, 1150, 450, 24, 30, thumb), 0);
}

TEST(ClientGui, HostileScriptsLeaveTheClientRunningAndItsFramesBounded) {
    TempFolder folder;
    loadedgame::PictureApi api;
    GameServerProcess server(folder, hostileScriptsScenario());
    ASSERT_TRUE(server.started());
    ChildProcess player = startPlayer(folder, {"--port", std::to_string(server.port()), "--api", api.base(),
                                               "--seconds", "5"},
                                      {{"ASAN_OPTIONS", "detect_leaks=0"}});
    ASSERT_TRUE(player.wait(std::chrono::seconds(60))) << "the client did not stop";
    EXPECT_EQ(player.exitCode(), 0) << player.out() << player.err();
    server.stop();
    const std::string& out = player.out();
    EXPECT_NE(out.find("[client script] Script error: script threads nested too deeply\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("[client script] after nesting\n"), std::string::npos) << out;
    // A frame spends one time budget on scripts in all: five listeners that
    // each take almost a whole one cannot all have run in the few frames
    // the session lasted.
    EXPECT_EQ(out.find("[client script] listener 5\n"), std::string::npos) << out;
}

}  // namespace

// The player's GUI as the player sees it: the built client against the test
// game server, which sends a screen GUI with a local script and later an
// update of it; checked on the client's screenshot and output.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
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
    return loadedgame::guiGame(
        playerGuiTree("1, 0, 0"), "",
        R"(, {"on": "join", "after": 1, "send": {"t": "guiupdate", "tree": )" + playerGuiTree("1, 1, 0") + "}}");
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
    return loadedgame::guiGame(
        tree, R"([{"c": "Folder", "n": "Events", "k": [{"c": "RemoteEvent", "n": "Ping"}]}])",
        R"(, {"on": "remote", "send": {"t": "remote", "name": "Events/Ping", "args": ["A MUCH LONGER TITLE NOW"]}})");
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
    return loadedgame::guiGame(tree);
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
    return loadedgame::guiGame(tree, R"([{"c": "Folder", "n": "Events"}])");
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
    return loadedgame::guiGame(tree);
}

// Local scripts that call bindings with arguments missing, and that make the
// client copy or keep for them far more than their memory budget: property
// names of signals, connections, printed lines, remote event arguments, a
// data-store key, purchase prompts.
std::string hostileCopiesScenario() {
    const std::vector<std::pair<std::string, std::string>> scripts = {
        {"Missing", "local ok = pcall(function() return game:GetService('HttpService'):JSONEncode() end) "
                    "game:GetService('DataStoreService'):GetDataStore('s'):SetAsync('k') print('missing', ok)"},
        {"Filters", "local big = string.rep('x', 64e6) local keep = {} pcall(function() "
                    "for i = 1, 200 do keep[i] = workspace:GetPropertyChangedSignal(big) end end) "
                    "print('filters', #keep < 200)"},
        {"Lines", "local s = string.rep('x', 64e6) print(s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, "
                  "s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s)"},
        {"Fire", "local r = Instance.new('RemoteEvent', game:GetService('ReplicatedStorage')) "
                 "local s = string.rep('x', 64e6) print('fire', pcall(r.FireServer, r, s, s, s, s, s, s, s, s, "
                 "s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s))"},
        // Making the key takes a good part of a thread's time on a busy
        // machine: the store is asked for it after a wait, in a run of its own.
        {"Keys", "local k = string.rep('k', 300e6) task.wait() print('key', pcall(function() "
                 "game:GetService('DataStoreService'):GetDataStore('s'):SetAsync(k, 1) end))"},
        {"Prompts", "local m = game:GetService('MarketplaceService') local p = game:GetService('Players').LocalPlayer "
                    "print('prompts', pcall(function() for i = 1, 1e6 do m:PromptGamePassPurchase(p, 7) end end))"},
        // Last: it spends its whole time budget, and the frame's, connecting.
        {"Connections", "local e = Instance.new('BindableEvent') local f = function() end "
                        "for i = 1, 2e7 do e.Event:Connect(f) end"},
    };
    // Each script starts five frames after the one before it, so that they
    // meet the budget one at a time.
    std::string tree = R"({"c": "PlayerGui", "n": "PlayerGui", "k": [)";
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        const auto& [name, source] = scripts[i];
        if (i > 0) tree += ", ";
        tree += R"({"c": "LocalScript", "n": ")" + name + R"(", "p": {"Source": "for _ = 1, )" +
                std::to_string(5 * i) + " do task.wait() end " + source + R"("}})";
    }
    tree += "]}";
    return loadedgame::guiGame(tree);
}

// A local script sets one label's text to 17 MB of "a" and fills a clipping
// frame with 2,000 labels of 10 KB of "b" each; a red frame comes after them.
// It waits a frame after the long text and after every 200 labels, so that
// a busy machine under the sanitizers does not take it past its time.
std::string longTextsScenario() {
    const std::string source =
        "local main = script.Parent "
        "main:WaitForChild('Long').Text = string.rep('a', 17e6) task.wait() "
        "local box = main:WaitForChild('Box') local b = string.rep('b', 1e4) "
        "for i = 1, 2000 do local l = Instance.new('TextLabel') l.Size = UDim2.new(1, 0, 1, 0) "
        "l.BackgroundTransparency = 1 l.TextColor3 = Color3.new(1, 1, 1) l.TextSize = 20 l.Text = b "
        "l.Parent = box if i % 200 == 0 then task.wait() end end "
        "print('texts set')";
    const std::string tree =
        R"({"c": "PlayerGui", "n": "PlayerGui", "k": [{"c": "ScreenGui", "n": "Main", "k": [)" +
        guiNode("TextLabel", "Long", 100, 100, 600, 100, "0, 0, 1",
                R"(, "Text": "", "TextSize": 40, "TextColor3": {"$": "c3", "v": [1, 1, 1]})") + ", " +
        guiNode("Frame", "Box", 100, 300, 400, 200, "0, 0, 0.5", R"(, "ClipsDescendants": true)") + ", " +
        guiNode("Frame", "Last", 800, 550, 100, 100, "1, 0, 0") +
        R"(, {"c": "LocalScript", "n": "Client", "p": {"Source": ")" + source + R"("}}]}]})";
    return loadedgame::guiGame(tree);
}

TEST(ClientGui, HostileCopiesStayWithinTheScriptsBudget) {
    TempFolder folder;
    loadedgame::PictureApi api;
    GameServerProcess server(folder, hostileCopiesScenario());
    ASSERT_TRUE(server.started());
    ChildProcess player = startPlayer(folder, loadedgame::gameArgs(server.port(), api.base(), loadedgame::outerBound()),
                                      {{"ASAN_OPTIONS", "detect_leaks=0"}});
    const auto timedOut = [](const std::string& script) {
        return "[client script] Script error: " + script + ":1: Script timeout: exhausted allowed execution time\n";
    };
    const std::string longLine = "[client script] " + std::string(65533, 'x') + "...\n";
    // How each script ends: the line it prints, or where a busy machine may
    // keep it from getting there within its time, its timeout; either way
    // the copies stop at the budget. Copying a gigabyte of names into the
    // signals, making a 300 MB key, and queueing prompts faster than the
    // connection sends them all take longer on a slower machine (the bound
    // on waiting prompts itself is checked in process, in guiclient_test).
    const std::vector<std::vector<std::string>> endings{
        {"[client script] missing\ttrue\n"},
        {"[client script] filters\ttrue\n", timedOut("Filters")},
        {longLine},
        {"[client script] fire\tfalse\tnot enough memory\n"},
        {"[client script] key\tfalse\tnot enough memory\n", timedOut("Keys")},
        {"[client script] prompts\tfalse\tPrompts:1: too many purchase prompts waiting to be sent\n", timedOut("Prompts")},
    };
    const auto ended = [&endings](const std::string& out, std::size_t script) {
        return std::any_of(endings[script].begin(), endings[script].end(),
                           [&out](const std::string& line) { return out.find(line) != std::string::npos; });
    };
    // The run ends once the scripts have said all they say.
    loadedgame::endRunWhen(player, [&] {
        const std::string out = player.out();
        for (std::size_t script = 0; script < endings.size(); ++script)
            if (!ended(out, script)) return false;
        return true;
    });
    ASSERT_TRUE(player.wait(std::chrono::seconds(120))) << "the client did not stop";
    EXPECT_EQ(player.exitCode(), 0) << player.err();
    server.stop();
    const std::string& out = player.out();
    // The output without the long line, for the messages.
    std::string shortLines;
    for (std::size_t at = 0, end; at < out.size(); at = end + 1) {
        end = std::min(out.find('\n', at), out.size());
        shortLines += out.substr(at, std::min<std::size_t>(end - at, 200)) + "\n";
    }
    for (std::size_t script = 0; script < endings.size(); ++script)
        EXPECT_TRUE(ended(out, script)) << endings[script][0].substr(0, 200) << shortLines;
    EXPECT_LT(out.size(), std::size_t{1} << 20);
    int prompts = 0;
    for (const zan::Json& entry : server.record())
        if (entry.at("message").at("t").str() == "pass_request") ++prompts;
    // The prompts stop at the bound on what waits to be sent; the frames the
    // loop was paused for sent some meanwhile, so more may have gone in all.
    EXPECT_GT(prompts, 0);
}

TEST(ClientGui, LongTextsDrawWhatTheirClipAndTheWindowShow) {
    OwnDisplay display;
    ASSERT_TRUE(display.ok()) << "no display of its own";
    TempFolder folder;
    loadedgame::PictureApi api;
    GameServerProcess server(folder, longTextsScenario());
    ASSERT_TRUE(server.started());
    ChildProcess player = startPlayerOn(
        display, folder, {"--port", std::to_string(server.port()), "--api", api.base(), "--seconds", "240"});
    Ppm image;
    {
        XInput input(display, "Zandrel Player");
        ASSERT_TRUE(input.ok()) << "no client window";
        ASSERT_TRUE(loadedgame::waitUntilInputIsTaken(server, [&input] { input.key("BackSpace"); }))
            << player.out() << player.err();
        // The red frame after the texts shows whole once the loading screen
        // is gone and a frame with the texts set has been drawn. A frame
        // lays out 37 MB of text: under the sanitizers on a busy machine it
        // takes seconds, and the script that sets the texts runs over many.
        ASSERT_TRUE(eventually(
            [&] {
                if (player.out().find("[client script] texts set") == std::string::npos) return false;
                image.pixels = input.pixels(image.width, image.height);
                return !image.pixels.empty() && pixelsLike(image, 800, 550, 100, 100, {255, 0, 0}) == 100 * 100;
            },
            std::chrono::seconds(150)))
            << player.out() << player.err();
    }
    loadedgame::endRunWhen(player, [] { return true; });
    ASSERT_TRUE(player.wait(std::chrono::seconds(60))) << "the client did not stop";
    EXPECT_EQ(player.exitCode(), 0) << player.out() << player.err();
    server.stop();

    const Rgb white{255, 255, 255};
    // The middle of the long line runs through its label and on across the window.
    EXPECT_GT(pixelsLike(image, 100, 100, 600, 100, white), 1000);
    EXPECT_GT(pixelsLike(image, 0, 100, 100, 100, white), 100);
    EXPECT_GT(pixelsLike(image, 1180, 100, 100, 100, white), 100);
    // The labels show in their frame and nowhere past its clip.
    EXPECT_GT(pixelsLike(image, 100, 300, 400, 200, white), 1000);
    EXPECT_EQ(pixelsLike(image, 0, 300, 100, 200, white), 0);
    EXPECT_EQ(pixelsLike(image, 500, 300, 700, 200, white), 0);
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
                                               "--seconds", "120"},
                                      {{"ASAN_OPTIONS", "detect_leaks=0"}});
    // Ended as soon as the nesting script has gone on past its error.
    loadedgame::endRunWhen(player, [&] { return player.out().find("after nesting") != std::string::npos; });
    ASSERT_TRUE(player.wait(std::chrono::seconds(60))) << "the client did not stop";
    EXPECT_EQ(player.exitCode(), 0) << player.out() << player.err();
    server.stop();
    const std::string& out = player.out();
    EXPECT_NE(out.find("[client script] Script error: script threads nested too deeply\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("[client script] after nesting\n"), std::string::npos) << out;
    // Each listener runs almost to its own limit, which puts its script in
    // debt for four times what it overran: the fifth cannot have run in the
    // little the session lasted after the nesting script.
    EXPECT_EQ(out.find("[client script] listener 5\n"), std::string::npos) << out;
}

}  // namespace

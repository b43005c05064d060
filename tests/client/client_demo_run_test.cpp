// The demo that "./zan run" starts, played with real keys and clicks: the
// built client against the test game server playing tools/demo_scene.json
// and the demo web API serving tools/demo_web. A second connection to the
// server watches the world as every other player sees it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/net.h"
#include "tests/client/loaded_game.h"
#include "tests/client/player_process.h"
#include "tests/client/window_capture.h"
#include "tests/support/child_process.h"
#include "tests/support/game_server_process.h"
#include "tests/support/web_api_process.h"
#include "tests/support/x_input.h"

namespace {

using Vec = std::array<double, 3>;

// Another player on the server: joins, keeps its connection serviced, and
// keeps what it sees of the player "Player" and the chat.
class Watcher {
public:
    explicit Watcher(int port) : thread_([this, port] { run(port); }) {}
    ~Watcher() {
        stop_ = true;
        thread_.join();
    }

    // Where the torso of Player's character stood in each snapshot so far.
    std::vector<Vec> torsos() const {
        std::lock_guard lock(mutex_);
        return torsos_;
    }
    // The server's clock in each of those snapshots.
    std::vector<double> times() const {
        std::lock_guard lock(mutex_);
        return times_;
    }
    // Whether Player's character held a part of this name in the last snapshot.
    bool holds(const std::string& name) const {
        std::lock_guard lock(mutex_);
        return held_.find("|" + name + "|") != std::string::npos;
    }
    std::vector<std::string> chats() const {
        std::lock_guard lock(mutex_);
        return chats_;
    }

private:
    void run(int port) {
        zan::NetClient client;
        if (!client.connect("127.0.0.1", port, 5000)) return;
        client.send(zan::Json::Object{{"t", "join"}, {"ticket", "watcher"}, {"job", "demo"}}, true);
        while (!stop_) client.poll(5, [this](const zan::Json& message) { seen(message); });
    }
    void seen(const zan::Json& message) {
        std::lock_guard lock(mutex_);
        if (message.at("t").str() == "chat")
            chats_.push_back(message.at("name").str() + ": " + message.at("text").str());
        if (message.at("t").str() != "snapshot") return;
        std::string held = "|";
        for (const zan::Json& part : message.at("parts").array()) {
            if (part.at("m").str() != "Player") continue;
            held += part.at("n").str() + "|";
            const zan::Json::Array& p = part.at("p").array();
            if (part.at("n").str() == "Torso" && p.size() == 3) {
                torsos_.push_back({p[0].num(), p[1].num(), p[2].num()});
                times_.push_back(message.at("time").num());
            }
        }
        held_ = held;
    }

    mutable std::mutex mutex_;
    std::vector<Vec> torsos_;
    std::vector<double> times_;
    std::string held_;
    std::vector<std::string> chats_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Pixels of the rectangle whose colour differs between the two pictures.
int changedPixels(const Ppm& a, const Ppm& b, int x, int y, int width, int height) {
    int changed = 0;
    for (int py = y; py < y + height; ++py)
        for (int px = x; px < x + width; ++px) {
            const auto ca = a.at(px, py), cb = b.at(px, py);
            if (std::abs(ca[0] - cb[0]) + std::abs(ca[1] - cb[1]) + std::abs(ca[2] - cb[2]) > 30) ++changed;
        }
    return changed;
}

bool near(const std::array<int, 3>& a, const std::array<int, 3>& b) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > 4) return false;
    return true;
}

// The chat window's panel over the bright sky.
bool dark(const std::array<int, 3>& c) {
    return c[0] + c[1] + c[2] < 200;
}

int messagesOf(const GameServerProcess& server, const std::string& type) {
    int count = 0;
    for (const zan::Json& entry : server.record())
        if (entry.at("message").at("t").str() == type) ++count;
    return count;
}

// The walking direction "z" of the client's last "input" message (1 before any).
double lastInputZ(const GameServerProcess& server) {
    double z = 1;
    for (const zan::Json& entry : server.record())
        if (entry.at("message").at("t").str() == "input") z = entry.at("message").at("z").num();
    return z;
}

// When the server received the client's last input message, on the
// server's clock (the clock of its snapshots' "time").
double lastInputTime(const GameServerProcess& server) {
    double time = 0;
    for (const zan::Json& entry : server.record())
        if (entry.at("message").at("t").str() == "input") time = entry.at("time").num();
    return time;
}

std::string lastOf(const GameServerProcess& server, const std::string& type) {
    std::string last;
    for (const zan::Json& entry : server.record())
        if (entry.at("message").at("t").str() == type) last = entry.at("message").dump();
    return last;
}

TEST(ClientDemo, WalksJumpsChatsClicksAndBuys) {
    OwnDisplay display;
    ASSERT_TRUE(display.ok()) << "no display of its own";
    TempFolder folder;
    WebApiProcess web(ZAN_DEMO_WEB);
    ASSERT_GT(web.port(), 0) << "the web API did not start";
    GameServerProcess server(folder, readFile(ZAN_DEMO_SCENE));
    ASSERT_TRUE(server.started());
    ChildProcess player = startPlayerOn(
        display, folder, {"--port", std::to_string(server.port()), "--api", web.base(), "--seconds", "90"});
    XInput input(display, "Zandrel Player");
    ASSERT_TRUE(input.ok()) << "no client window";
    // The client joins first and is named "Player"; the watcher comes second.
    ASSERT_TRUE(eventually([&] { return loadedgame::received(server, "join"); }));
    Watcher watcher(server.port());
    ASSERT_TRUE(loadedgame::waitUntilInputIsTaken(server, [&] { input.key("BackSpace"); }));
    // The demo's panel once the loading screen has faded.
    ASSERT_TRUE(eventually([&] { return near(capture(input).at(30, 450), {36, 94, 209}); })) << "the Click button";
    ASSERT_TRUE(eventually([&] { return !watcher.torsos().empty(); }));

    // W for a second walks the character forward (-z at the camera's start).
    const Vec start = watcher.torsos().back();
    EXPECT_NEAR(start[1], 3, 1e-9) << "standing on the baseplate";
    const Ppm before = capture(input);
    // The second counts from the client's first input message that walks.
    input.keyDown("w");
    EXPECT_TRUE(eventually([&] { return lastInputZ(server) < -0.5; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    input.keyUp("w");
    EXPECT_TRUE(eventually([&] { return lastInputZ(server) == 0; }));
    // Where the watcher saw it in a snapshot sent after the server stopped it.
    const double stopped = lastInputTime(server);
    EXPECT_TRUE(eventually([&] { return watcher.times().back() > stopped + 0.1; }));
    const Vec walked = watcher.torsos().back();
    EXPECT_NEAR(walked[0], start[0], 0.5);
    EXPECT_LT(walked[2], start[2] - 12) << "walked forward, 16 studs a second";
    EXPECT_NEAR(walked[1], 3, 1e-9);
    // The camera follows it: the world around where it stood has moved.
    EXPECT_TRUE(eventually([&] { return changedPixels(before, capture(input), 440, 200, 400, 300) > 5000; }));

    // Space lifts it (its top is 6.4 above the ground, a quarter second
    // after the jump) and it comes down again within about half a second.
    // The watcher sees it only in the snapshots, which a busy machine spaces
    // out: a jump whose top fell between two of them is made again.
    double highest = 0;
    for (int attempt = 0; attempt < 5 && highest <= 6; ++attempt) {
        const std::size_t beforeJump = watcher.torsos().size();
        input.key("space");
        // The jump is over once the snapshots have gone on for a second and
        // show the character on the ground.
        EXPECT_TRUE(eventually([&] {
            const std::vector<Vec> jump = watcher.torsos();
            const std::vector<double> times = watcher.times();
            for (std::size_t i = beforeJump; i < jump.size(); ++i) highest = std::max(highest, jump[i][1]);
            return jump.size() > beforeJump && times.back() > times[beforeJump] + 1 && jump.back()[1] == 3;
        })) << "the jump rose to " << highest << " and then landed";
    }
    EXPECT_GT(highest, 6) << "the highest the character was seen";

    // Tool key 1 takes the sword into the character's hand.
    input.key("1");
    EXPECT_TRUE(eventually([&] { return watcher.holds("Sword"); }));
    EXPECT_EQ(lastOf(server, "tool"), R"({"slot":0,"t":"tool"})");

    // A chat line comes back from the server to every player and into the chat window.
    input.key("Return");
    ASSERT_TRUE(eventually([&] { return dark(capture(input).at(300, 60)); })) << "the chat window";
    const Ppm chatOpen = capture(input);
    input.type("hello demo");
    input.key("Return");
    EXPECT_TRUE(eventually([&] {
        const std::vector<std::string> chats = watcher.chats();
        return std::find(chats.begin(), chats.end(), "Player: hello demo") != chats.end();
    }));
    EXPECT_TRUE(eventually([&] { return changedPixels(chatOpen, capture(input), 14, 85, 312, 160) > 100; }))
        << "a new line in the chat window";
    input.key("Escape");

    // The demo button's script asks the server, whose answer the script shows.
    const Ppm label = capture(input);
    input.click(140, 465);
    EXPECT_TRUE(eventually([&] { return player.out().find("the server counted 1 clicks") != std::string::npos; }))
        << player.out();
    EXPECT_TRUE(eventually([&] { return changedPixels(label, capture(input), 20, 390, 240, 40) > 20; }))
        << "Clicks: 1";
    EXPECT_EQ(lastOf(server, "remote"), R"({"args":[],"name":"DemoClick","t":"remote"})");

    // Buying the game pass: the offer, "Buy now", the result, "OK".
    input.click(140, 525);
    ASSERT_TRUE(eventually([&] { return near(capture(input).at(400, 230), {26, 33, 48}); })) << "the offer's panel";
    EXPECT_EQ(lastOf(server, "pass_request"), R"({"pass_id":7,"t":"pass_request"})");
    // Buy now, pressed again should a busy client have missed the press.
    for (int attempt = 0; attempt < 20 && !loadedgame::received(server, "pass_decision"); ++attempt) {
        input.click(809, 467);
        eventually([&] { return loadedgame::received(server, "pass_decision"); }, std::chrono::seconds(3));
    }
    ASSERT_TRUE(eventually([&] { return near(capture(input).at(760, 412), {36, 94, 209}); })) << "OK";
    EXPECT_EQ(lastOf(server, "pass_decision"), R"({"buy":true,"t":"pass_decision","token":1})");
    input.click(809, 425);  // OK
    EXPECT_TRUE(eventually([&] { return !near(capture(input).at(400, 270), {26, 33, 48}); })) << "closed";
    EXPECT_TRUE(eventually([&] { return player.out().find("game pass 7 bought: true") != std::string::npos; }))
        << player.out();
    EXPECT_EQ(messagesOf(server, "pass_decision"), 1);

    loadedgame::endRunWhen(player, [] { return true; });
    ASSERT_TRUE(player.wait(std::chrono::seconds(30)));
    EXPECT_EQ(player.exitCode(), 0) << player.out() << player.err();
}

}  // namespace

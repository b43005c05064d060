// The local scripts' side of the GUI runtime: the hooks the client gives
// its script host, and the scripts started on loading and on updates.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "client/gui/gui.h"
#include "net/net.h"
#include "net/replicate.h"

namespace {

using guiclient::Gui;
using zan::Json;

struct Sent {
    std::string message;
    bool reliable;
};

class GuiScripts : public testing::Test {
protected:
    void SetUp() override {
        gui.send = [this](const std::string& text, bool reliable) { sent.push_back({text, reliable}); };
        gui.load(Json::parse(R"({"t": "gui", "uid": 12, "passes": [3],
            "shared": [{"c": "Folder", "n": "Events", "k": [{"c": "RemoteEvent", "n": "Ping"},
                                                             {"c": "UnreliableRemoteEvent", "n": "Move"}]}]})"),
                 "Alice");
    }
    std::shared_ptr<zan::Instance> shared(const std::string& path) const {
        return zan::findByPath(gui.dataModel->service("ReplicatedStorage"), path);
    }
    // Ticks until no script thread waits: where the frame's end paused a
    // run, which a busy machine makes likelier, it goes on in the next frames.
    void runToTheEnd() {
        for (int i = 0; i < 1000 && gui.scriptHost->pendingThreads() > 0; ++i) gui.scriptHost->tick(0);
    }

    Gui gui;
    std::vector<Sent> sent;
};

TEST_F(GuiScripts, RemoteEventsUnderReplicatedStorageBecomeRemoteMessages) {
    const zan::ScriptServices services = gui.scriptServices();
    services.remote(shared("Events/Ping"), nullptr, {true, 2.5, std::string("x"), zan::Vec3{1, 2, 3}});
    services.remote(shared("Events/Move"), nullptr, {});
    auto outside = zan::Instance::create("RemoteEvent", "Stray");
    outside->setParent(gui.dataModel->workspace);
    services.remote(outside, nullptr, {1.0});
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].message,
              R"({"args":[true,2.5,"x",{"$":"v3","v":[1,2,3]}],"name":"Events/Ping","t":"remote"})");
    EXPECT_TRUE(sent[0].reliable);
    EXPECT_EQ(sent[1].message, R"({"args":[],"name":"Events/Move","t":"remote"})");
    EXPECT_FALSE(sent[1].reliable);
}

// A message the connection would drop, and one more while too much waits
// to be sent, come back to the script as errors; neither is sent.
TEST_F(GuiScripts, RemoteEventsTheConnectionCannotCarryAreRefused) {
    std::size_t queued = 0;
    gui.queuedBytes = [&queued] { return queued; };
    const zan::ScriptServices services = gui.scriptServices();
    EXPECT_EQ(services.remote(shared("Events/Ping"), nullptr, {std::string(zan::kMaxMessageBytes, 'x')}),
              "remote event message too large");
    queued = (std::size_t{16} << 20) - 40;
    EXPECT_EQ(services.remote(shared("Events/Ping"), nullptr, {1.0}),
              "too many remote event messages waiting to be sent");
    queued = 0;
    EXPECT_EQ(services.remote(shared("Events/Ping"), nullptr, {1.0}), "");
    EXPECT_EQ(sent.size(), 1u);

    testing::internal::CaptureStdout();
    gui.scriptHost->run("Fire", "game.ReplicatedStorage.Events.Ping:FireServer(string.rep('x', 9e6)) print('not here')",
                        nullptr, nullptr);
    runToTheEnd();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[client script] Script error: Fire:1: remote event message too large\n");
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(GuiScripts, PurchasePromptsOnlyForTheLocalPlayer) {
    const zan::ScriptServices services = gui.scriptServices();
    services.promptGamePass(gui.player, 7);
    services.promptProduct(gui.player, 8);
    services.promptGamePass(zan::Instance::create("Player", "Other"), 9);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].message, R"({"pass_id":7,"t":"pass_request"})");
    EXPECT_EQ(sent[1].message, R"({"kind":"product","pass_id":8,"t":"pass_request"})");
    EXPECT_TRUE(sent[0].reliable && sent[1].reliable);
}

// Prompts wait to be sent like remote events: past as many messages, or as
// many bytes, as the connection may hold, they come back to the script as
// errors, in a loop as well.
TEST_F(GuiScripts, PurchasePromptsTheConnectionCannotCarryAreRefused) {
    std::size_t queued = 0;
    std::size_t queuedBytes = 0;
    gui.queuedMessages = [&queued] { return queued; };
    gui.queuedBytes = [&queuedBytes] { return queuedBytes; };
    const zan::ScriptServices services = gui.scriptServices();
    queued = 10000;
    EXPECT_EQ(services.promptGamePass(gui.player, 7), "too many purchase prompts waiting to be sent");
    EXPECT_EQ(services.promptProduct(gui.player, 8), "too many purchase prompts waiting to be sent");
    EXPECT_EQ(services.remote(shared("Events/Ping"), nullptr, {1.0}),
              "too many remote event messages waiting to be sent");
    queued = 0;
    queuedBytes = std::size_t{16} << 20;
    EXPECT_EQ(services.promptGamePass(gui.player, 7), "too many purchase prompts waiting to be sent");
    EXPECT_TRUE(sent.empty());
    queuedBytes = 0;
    EXPECT_EQ(services.promptGamePass(gui.player, 7), "");
    EXPECT_EQ(sent.size(), 1u);

    // Each sent message waits until the test lets it go; the loop starts a
    // hundred messages short of the bound, so that it reaches it well within
    // its time however slow the machine.
    gui.send = [&queued](const std::string&, bool) { ++queued; };
    queued = 9900;
    testing::internal::CaptureStdout();
    gui.scriptHost->run("Prompt",
                        "local m = game:GetService('MarketplaceService') local p = game.Players.LocalPlayer\n"
                        "for i = 1, 1e6 do m:PromptGamePassPurchase(p, 7) end",
                        nullptr, nullptr);
    runToTheEnd();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[client script] Script error: Prompt:2: too many purchase prompts waiting to be sent\n");
    EXPECT_EQ(queued, 10000u);
}

TEST_F(GuiScripts, OwnedPassesOfTheLocalUserOnly) {
    const zan::ScriptServices services = gui.scriptServices();
    EXPECT_TRUE(services.ownsGamePass(12, 3));
    EXPECT_FALSE(services.ownsGamePass(12, 4));
    EXPECT_FALSE(services.ownsGamePass(13, 3));
    gui.passResult(Json::parse(R"({"t": "pass_result", "pass_id": 4, "owns": true})"));
    EXPECT_TRUE(services.ownsGamePass(12, 4));
}

// Scripts run when the GUI loads and when an update brings new ones, their
// output printed with the client's prefix; a started script is not started
// again.
TEST(GuiLocalScripts, StartOnLoadAndOnUpdate) {
    const auto tree = [](const std::string& scripts) {
        return Json::parse(R"({"c": "PlayerGui", "n": "PlayerGui", "k": [)" + scripts + "]}");
    };
    const std::string first = R"js({"c": "LocalScript", "n": "First", "p": {"Source": "print('first')"}})js";
    const std::string second = R"js({"c": "LocalScript", "n": "Second", "p": {"Source": "print('second')"}})js";
    Gui gui;
    testing::internal::CaptureStdout();
    gui.load(Json(Json::Object{{"t", "gui"}, {"tree", tree(first)}}), "Alice");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[client script] first\n");
    ASSERT_TRUE(gui.scriptHost);

    testing::internal::CaptureStdout();
    gui.updateTree(Json(Json::Object{{"t", "guiupdate"}, {"tree", tree(first + ", " + second)}}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[client script] second\n");
}

// Purchase results end the scripts' prompts: a product's with the user id,
// a game pass's with the local player, whether or not it was bought.
TEST(GuiLocalScripts, PurchaseResultsReachTheScripts) {
    const std::string source =
        "local market = game:GetService('MarketplaceService') "
        "market.PromptProductPurchaseFinished:Connect(function(user, id, bought) "
        "print('product ' .. tostring(user) .. ' ' .. tostring(id) .. ' ' .. tostring(bought)) end) "
        "market.PromptGamePassPurchaseFinished:Connect(function(player, id, bought) "
        "print('pass ' .. player.Name .. ' ' .. tostring(id) .. ' ' .. tostring(bought)) end)";
    Json::Object script{{"c", "LocalScript"}, {"n", "Shop"}, {"p", Json(Json::Object{{"Source", source}})}};
    Json::Object tree{{"c", "PlayerGui"}, {"n", "PlayerGui"}, {"k", Json(Json::Array{Json(script)})}};
    Gui gui;
    gui.load(Json(Json::Object{{"t", "gui"}, {"uid", 7}, {"tree", Json(tree)}}), "Alice");
    testing::internal::CaptureStdout();
    gui.passResult(Json::parse(R"({"t": "pass_result", "kind": "product", "pass_id": 5, "status": "purchased"})"));
    gui.passResult(Json::parse(R"({"t": "pass_result", "pass_id": 3, "status": "failed", "owns": true})"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[client script] product 7 5 true\n[client script] pass Alice 3 false\n");
    EXPECT_EQ(gui.ownedPasses, std::set<int>{3});
}

}  // namespace

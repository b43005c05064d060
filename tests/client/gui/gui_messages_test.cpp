// The player's GUI built from the server's "gui" message (missing, mistyped
// and out-of-range members, the bound on a whole message) and changed by the
// later messages: remote events, pass results, health, tree and surface updates.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "client/gui/gui.h"
#include "net/replicate.h"

namespace {

using guiclient::Gui;
using zan::Json;

Json parse(const std::string& text) {
    return Json::parse(text);
}

// A ScreenGui with one labelled frame, a remote event in a folder and a
// surface tree.
const char* const kGuiMessage = R"({"t": "gui", "uid": 12.7, "passes": [3, "x", 5.9],
  "tree": {"c": "PlayerGui", "n": "PlayerGui", "k": [
    {"c": "ScreenGui", "n": "Main", "k": [
      {"c": "TextLabel", "n": "Title", "p": {"Text": "Hello"}}]}]},
  "shared": [{"c": "Folder", "n": "Events", "k": [{"c": "RemoteEvent", "n": "Ping"}]},
             {"c": "NoSuchClass", "n": "Skipped"}],
  "surfaces": {"c": "Folder", "n": "Surfaces", "k": [{"c": "SurfaceGui", "n": "Sign"}]}})";

TEST(GuiLoad, BuildsTheLocalTree) {
    Gui gui;
    gui.load(parse(kGuiMessage), "Alice");
    ASSERT_TRUE(gui.playerGui);
    // The fraction of 12.7 is cut for userId only; the player's UserId property below keeps the
    // number as sent.
    EXPECT_EQ(gui.userId, 12);
    EXPECT_EQ(gui.player->number("UserId", 0), 12.7);
    // The "x" in the list reads as 0 and is still recorded, and 5.9 is cut to 5, hence three
    // entries.
    EXPECT_EQ(gui.ownedPasses, (std::set<int>{0, 3, 5}));
    EXPECT_EQ(gui.player->name(), "Alice");
    EXPECT_EQ(gui.player->parent(), gui.dataModel->players);
    EXPECT_EQ(gui.playerGui->parent(), gui.player);
    EXPECT_TRUE(gui.playerGui->findFirstChild("Title", true));
    const auto storage = gui.dataModel->service("ReplicatedStorage");
    EXPECT_TRUE(zan::findByPath(storage, "Events/Ping"));
    // The entry of class NoSuchClass is left out without stopping the load, so Events is the only
    // child.
    EXPECT_EQ(storage->children().size(), 1u);
    // The message holds no character or humanoid; load() makes both itself and names the character
    // after the player.
    EXPECT_EQ(gui.character->name(), "Alice");
    EXPECT_EQ(gui.character->parent(), gui.dataModel->workspace);
    EXPECT_EQ(gui.humanoid->parent(), gui.character);
    EXPECT_EQ(gui.humanoid->number("Health", 0), 100);
    EXPECT_EQ(gui.userInputService->parent(), gui.dataModel->root);
    // LocalPlayer is stored as a weak reference, so it has to be locked before it can be compared
    // with the player.
    const auto local = std::get_if<zan::InstRef>(&gui.dataModel->players->properties().at("LocalPlayer"));
    ASSERT_TRUE(local);
    EXPECT_EQ(local->lock(), gui.player);
    ASSERT_TRUE(gui.surfaceRoot);
    EXPECT_TRUE(gui.surfaceRoot->findFirstChild("Sign", false));
    EXPECT_EQ(gui.lastTree.dump(), parse(kGuiMessage).at("tree").dump());
}

TEST(GuiLoad, ASecondMessageChangesNothing) {
    Gui gui;
    gui.load(parse(kGuiMessage), "Alice");
    const auto playerGui = gui.playerGui;
    // Pointers are compared, not contents, so a model rebuilt with equal contents would fail as
    // well.
    const zan::DataModel* model = gui.dataModel.get();
    // The uid, passes, tree name and player name all differ from the first message, so a value
    // taken from this one would show.
    gui.load(parse(R"({"t": "gui", "uid": 99, "passes": [42], "tree": {"c": "PlayerGui", "n": "Other"}})"), "Bob");
    EXPECT_EQ(gui.playerGui, playerGui);
    EXPECT_EQ(gui.dataModel.get(), model);
    EXPECT_EQ(gui.userId, 12);
    EXPECT_EQ(gui.ownedPasses, (std::set<int>{0, 3, 5}));
}

TEST(GuiLoad, MissingAndMistypedMembers) {
    Gui gui;
    // The uid is a string, the passes a number, the surfaces a list, and the tree is absent. Each
    // falls back on its own: 0, no passes, no surface root, and an empty PlayerGui made under its
    // default name.
    gui.load(parse(R"({"t": "gui", "uid": "7", "passes": 3, "shared": {}, "surfaces": []})"), "");
    ASSERT_TRUE(gui.playerGui);
    EXPECT_EQ(gui.playerGui->className(), "PlayerGui");
    EXPECT_EQ(gui.playerGui->name(), "PlayerGui");
    EXPECT_EQ(gui.userId, 0);
    EXPECT_TRUE(gui.ownedPasses.empty());
    EXPECT_FALSE(gui.surfaceRoot);
    // No tree came with the message, so none is remembered, even though a PlayerGui was made.
    EXPECT_TRUE(gui.lastTree.isNull());
}

// Numbers that do not fit their integer type read as 0, as a missing one.
TEST(GuiLoad, NumbersOutOfRange) {
    Gui gui;
    gui.load(parse(R"({"uid": 1e300, "passes": [1e10, -3e9, 2147483647]})"), "");
    EXPECT_EQ(gui.userId, 0);
    // 1e10 and -3e9 both become 0 and fall together in the set, while 2147483647, the largest
    // 32-bit int, is kept: three numbers, two entries.
    EXPECT_EQ(gui.ownedPasses, (std::set<int>{0, 2147483647}));
}

// The trees of one message share one node count: a "shared" list that
// would build more than the bound on its own is cut where the count runs out.
TEST(GuiLoad, TheWholeMessageIsBounded) {
    Json::Array folder;
    for (int i = 0; i < 1000; ++i) folder.push_back(Json(Json::Object{{"c", "Folder"}, {"n", "f"}}));
    Json::Array shared;
    // One tree counts its 1,000 children and the folder that holds them, 1,001 nodes.
    const std::size_t perTree = folder.size() + 1;
    // The division rounds down, so adding 5 makes the list exceed the bound by more than four
    // whole trees.
    const std::size_t trees = zan::maxTreeNodesPerMessage / perTree + 5;
    Json tree(Json::Object{{"c", "Folder"}, {"n", "Many"}, {"k", folder}});
    for (std::size_t i = 0; i < trees; ++i) shared.push_back(tree);
    Gui gui;
    gui.load(Json(Json::Object{{"t", "gui"}, {"shared", shared}}), "");
    std::size_t built = 0;
    // Two levels are enough for the count, because the inner folders have no children.
    for (const auto& child : gui.dataModel->service("ReplicatedStorage")->children())
        built += 1 + child->children().size();
    EXPECT_LE(built, zan::maxTreeNodesPerMessage);
    // Less than one tree's worth of the bound may stay unused, so the test accepts a last tree cut
    // partway as well as one left out whole. Were the bound 2,500, two whole trees with 2,002
    // nodes would pass.
    EXPECT_GT(built, zan::maxTreeNodesPerMessage - perTree);
}

TEST(GuiMessages, RemoteFiresOnClientEventWithTheArguments) {
    Gui gui;
    gui.remote(parse(R"({"t": "remote", "name": "Events/Ping", "args": [1]})"));  // before loading: nothing
    gui.load(parse(kGuiMessage), "Alice");
    const auto event = zan::findByPath(gui.dataModel->service("ReplicatedStorage"), "Events/Ping");
    std::vector<std::vector<zan::Value>> fired;
    event->OnClientEvent.connect([&](const std::vector<zan::Value>& args) { fired.push_back(args); });
    // The plain object at the end arrives as an empty value but keeps its place, so the count
    // stays at four.
    gui.remote(parse(R"({"t": "remote", "name": "Events/Ping", "args": [true, 2, "three", {"x": 1}]})"));
    gui.remote(parse(R"({"t": "remote", "name": "Events/Missing", "args": [1]})"));
    // This path exists but names a folder, not a remote event. Like the missing path and the empty
    // name around it, it must neither reach the listener on Ping nor stop the run.
    gui.remote(parse(R"({"t": "remote", "name": "Events", "args": [1]})"));
    gui.remote(parse(R"({"t": "remote", "name": "", "args": [1]})"));
    ASSERT_EQ(fired.size(), 1u);
    ASSERT_EQ(fired[0].size(), 4u);
    EXPECT_EQ(std::get<bool>(fired[0][0]), true);
    EXPECT_EQ(std::get<double>(fired[0][1]), 2);
    EXPECT_EQ(std::get<std::string>(fired[0][2]), "three");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(fired[0][3]));
}

TEST(GuiMessages, PassResultRecordsOwnedPassesAlsoBeforeLoading) {
    Gui gui;
    gui.passResult(parse(R"({"t": "pass_result", "kind": "product", "pass_id": 9, "owns": false})"));
    EXPECT_TRUE(gui.ownedPasses.empty());
    // The single id and the list are both recorded. In the list "x" and 1e12 each read as 0, which
    // leaves 0, 4 and 6.
    gui.passResult(parse(R"({"t": "pass_result", "pass_id": 4, "owns": true, "pass_ids": [6, "x", 1e12]})"));
    EXPECT_EQ(gui.ownedPasses, (std::set<int>{0, 4, 6}));
}

TEST(GuiMessages, HealthRaisesTheMaximumFirst) {
    Gui gui;
    gui.health(10, 20);  // before loading: nothing to change
    gui.load(parse(kGuiMessage), "Alice");
    // 150 is above the Health of 100 that loading sets. With the maximum raised to 200 before
    // Health changes, a lower old maximum cannot cut the new value.
    gui.health(150, 200);
    EXPECT_EQ(gui.humanoid->number("MaxHealth", 0), 200);
    EXPECT_EQ(gui.humanoid->number("Health", 0), 150);
}

TEST(GuiMessages, TreeAndSurfaceUpdates) {
    Gui gui;
    gui.updateTree(parse(R"({"tree": {"c": "PlayerGui", "n": "PlayerGui"}})"));  // before loading: nothing
    EXPECT_FALSE(gui.playerGui);
    gui.updateSurfaces(parse(R"({"surfaces": {"c": "Folder", "n": "S"}})"));  // before loading: built
    ASSERT_TRUE(gui.surfaceRoot);
    // Kept to show that load() updates this root in place, so that pointers held to it stay good,
    // instead of building a second one.
    const auto surfaceRoot = gui.surfaceRoot;
    gui.load(parse(kGuiMessage), "Alice");
    EXPECT_EQ(gui.surfaceRoot, surfaceRoot);
    EXPECT_TRUE(gui.surfaceRoot->findFirstChild("Sign", false));  // the "gui" message updated it

    std::string changed = kGuiMessage;
    // The 5 is the length of "Hello". If that text left the message above, find would return npos
    // and replace would throw.
    changed.replace(changed.find("Hello"), 5, "Changed");
    const Json next = parse(changed).at("tree");
    gui.updateTree(Json(Json::Object{{"t", "guiupdate"}, {"tree", next}}));
    // The label is looked up again from the root, so this holds whether the update changed it in
    // place or built it anew.
    EXPECT_EQ(gui.playerGui->findFirstChild("Title", true)->string("Text", ""), "Changed");
    // The remembered tree must move on with each update applied, not stay at the one from loading.
    EXPECT_EQ(gui.lastTree.dump(), next.dump());
}

}  // namespace

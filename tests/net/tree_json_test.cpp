// Instance trees written to and read from node JSON.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/instance.h"
#include "core/json.h"
#include "net/replicate.h"
#include "tests/core/tree_helpers.h"
#include "tests/net/tree_json_helpers.h"

namespace zan {
namespace {

using test::childNames;
using test::instanceLevels;
using test::make;
using Names = std::vector<std::string>;

// Lists the property names in the order of the object's keys, so expected lists must be in key
// order and not in the order the properties were set.
Names propertyNames(const Json& node) {
    Names names;
    for (const auto& [name, value] : node.at("p").object()) names.push_back(name);
    return names;
}

// With equal counts, finding each of a's properties in b with an equal value is enough; the size
// check catches those that only b has.
bool sameProperties(const std::shared_ptr<Instance>& a, const std::shared_ptr<Instance>& b) {
    if (a->properties().size() != b->properties().size()) return false;
    for (const auto& [name, value] : a->properties())
        if (!valuesEqual(value, b->get(name))) return false;
    return true;
}

// Walks by pointer in a loop, so a very deep tree neither recurses nor gets copied. Only the first
// child of each node is followed, which covers the whole tree when it is a chain.
int nodeLevels(const Json* node) {
    int levels = 0;
    for (; node; node = node->at("k").array().empty() ? nullptr : &node->at("k").array().front()) ++levels;
    return levels;
}

// A GUI holding every kind of value the writer carries.
std::shared_ptr<Instance> sampleGui() {
    auto gui = make("ScreenGui", "Main");
    gui->set("DisplayOrder", 3.0);
    auto frame = make("Frame", "Panel", gui);
    frame->set("Position", UDim2{{0.5, -100}, {0.25, 12.5}});
    frame->set("AnchorPoint", Vec2{0.5, 0.5});
    // One third has no exact decimal form, so it comes back equal only if numbers are written with
    // enough digits.
    frame->set("BackgroundColor3", Color3{0.1, 0.2, 1.0 / 3.0});
    frame->set("Visible", false);
    auto label = make("TextLabel", "Title", frame);
    // Two-byte UTF-8, quotes and a newline in one string exercise the text's passage through JSON
    // escaping.
    label->set("Text", std::string("Caf\xc3\xa9 \"quoted\"\n"));
    label->set("TextSize", 24.0);
    auto corner = make("UICorner", "", frame);
    corner->set("CornerRadius", UDim{0.5, 4});
    auto part = make("Part", "Brick", gui);
    part->set("Position", Vec3{1, -2.5, 1e6});
    make("Frame", "Empty", gui);
    return gui;
}

TEST(TreeJson, RoundTripKeepsClassesNamesOrderAndEveryValue) {
    const auto original = sampleGui();
    const Json written = treeToJson(original, nullptr);
    // Goes through text and the parser, as a tree sent over the network would, and not straight
    // from the Json value.
    const auto rebuilt = treeFromJson(Json::parse(written.dump()));
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->parent(), nullptr);

    const auto before = original->descendants();
    const auto after = rebuilt->descendants();
    ASSERT_EQ(after.size(), before.size());
    // descendants() does not include the root, so the root's properties are compared on their own.
    EXPECT_TRUE(sameProperties(rebuilt, original));
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i]->className(), before[i]->className());
        EXPECT_EQ(after[i]->name(), before[i]->name());
        // Together with the class, the name and the position in the list, the parent's name shows
        // that each node hangs in the right place.
        EXPECT_EQ(after[i]->parent()->name(), before[i]->parent()->name());
        EXPECT_TRUE(sameProperties(after[i], before[i])) << before[i]->name();
    }
    // Writing the rebuilt tree must give the same text again, which also catches differences that
    // the comparisons above do not look at.
    EXPECT_EQ(treeToJson(rebuilt, nullptr).dump(), written.dump());
}

TEST(TreeJson, WrittenNodeHasItsMembersInKeyOrder) {
    auto frame = Instance::create("Folder", "F");
    // B is set before A, yet A comes first in the output: the order is that of the keys, not of
    // the calls. The empty child list is still written.
    frame->set("B", 2.0);
    frame->set("A", Vec2{1, 2});
    EXPECT_EQ(treeToJson(frame, nullptr).dump(), R"({"c":"Folder","k":[],"n":"F","p":{"A":{"$":"v2","v":[1,2]},"B":2}})");
}

TEST(TreeJson, WriterLeavesOutLocalStateReferencesAndNothing) {
    auto frame = Instance::create("Folder", "F");
    frame->set("Started", true);
    frame->set("IsFocused", true);
    frame->set("AbsoluteSize", Vec2{1, 1});
    frame->set("AbsolutePosition", Vec2{1, 1});
    frame->set("PlaybackState", std::string("Playing"));
    // A reference to an instance, here to the folder itself, is one of the values the writer does
    // not carry.
    frame->set("Target", InstRef(frame));
    frame->set("Unset", Value{});
    frame->set("Size", UDim2{{0, 10}, {0, 20}});
    frame->set("started", true);  // names are exact
    // Nine properties were set and two remain. Lowercase started stays because only the exact name
    // Started is filtered out.
    EXPECT_EQ(propertyNames(treeToJson(frame, nullptr)), (Names{"Size", "started"}));
}

TEST(TreeJson, WriterLeavesOutScriptsPlayersAndTheirSubtrees) {
    auto folder = make("Folder", "F");
    auto script = make("Script", "S", folder);
    make("Frame", "UnderScript", script);
    make("Players", "", folder);
    // Left in by the writer, unlike the Script next to it.
    make("LocalScript", "L", folder);
    make("Frame", "Shown", folder);
    const Json node = treeToJson(folder, nullptr);
    // Of the four children, the Script and Players are gone, and the Frame below the Script went
    // with it instead of moving up.
    ASSERT_EQ(node.at("k").array().size(), 2u);
    EXPECT_EQ(node.at("k").array()[0].at("c").str(), "LocalScript");
    EXPECT_EQ(node.at("k").array()[1].at("n").str(), "Shown");

    // The instance written is written whatever its class.
    const Json scriptNode = treeToJson(script, nullptr);
    EXPECT_EQ(scriptNode.at("c").str(), "Script");
    // The exclusion applies to children met on the way down, so a Script passed as the root is
    // written along with its own child.
    EXPECT_EQ(scriptNode.at("k").array().size(), 1u);
}

TEST(TreeJson, ExtraSeesEveryNodeInPreOrderAndEditsItsMap) {
    auto root = make("Folder", "root");
    auto a = make("Frame", "a", root);
    make("Folder", "a1", a);
    make("Folder", "b", root);
    Names visited;
    // The callback receives each node's property map by reference and can add to it or remove from
    // it; the changes end up in the written node.
    const Json node = treeToJson(root, [&visited](const std::shared_ptr<Instance>& inst, std::map<std::string, Json>& p) {
        visited.push_back(inst->name());
        p["Extra"] = 1;
        if (inst->name() == "a") p.erase("Visible");
    });
    // a1 comes before b: a node's subtree is finished before its next sibling is visited.
    EXPECT_EQ(visited, (Names{"root", "a", "a1", "b"}));
    EXPECT_EQ(propertyNames(node), (Names{"Extra"}));
    const Json& frame = node.at("k").array()[0];
    EXPECT_EQ(frame.at("p").at("Extra").num(), 1);
    EXPECT_TRUE(frame.at("p").at("Visible").isNull());  // removed here only
    // Another default of the same Frame is still there, so the callback edited the written
    // properties and did not replace them.
    EXPECT_TRUE(frame.at("p").at("Active").isBool());
}

TEST(TreeJson, ExtraThatChangesTheTreeDoesNotDisturbTheWalk) {
    auto root = make("Folder", "root");
    make("Folder", "a", root);
    make("Folder", "b", root);
    const Json node = treeToJson(root, [&root](const std::shared_ptr<Instance>& inst, auto&) {
        // Runs while a is being written and destroys b, the last child, before the walk has
        // reached it.
        if (inst->name() == "a") root->children().back()->destroy();
    });
    // The children were taken after the root's callback: both are written.
    EXPECT_EQ(node.at("k").array().size(), 2u);
}

TEST(TreeJson, ReaderGivesMinimalNodesTheirClassDefaults) {
    const auto frame = treeFromJson(Json::parse(R"({"c":"Frame","n":"","p":{},"k":[]})"));
    ASSERT_TRUE(frame);
    // An empty name in the node gives the instance its class name.
    EXPECT_EQ(frame->name(), "Frame");
    EXPECT_TRUE(sameProperties(frame, Instance::create("Frame", "")));

    // Here the properties and children are missing altogether, which must act the same as empty
    // ones.
    const auto bare = treeFromJson(Json::parse(R"({"c":"TextBox","n":"Input"})"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->name(), "Input");
    EXPECT_TRUE(sameProperties(bare, Instance::create("TextBox", "")));
    EXPECT_TRUE(bare->children().empty());
}

TEST(TreeJson, ReaderRefusesBadNodesAndSkipsBadChildren) {
    // A class that is not a string, classes that cannot be made, a name in the wrong case, and
    // values that are not objects each give no tree. No exception is expected either.
    for (const char* text : {R"({"c":5,"n":"x"})", R"({"c":"Nope"})", R"({"c":"BaseRemoteEvent"})",
                             R"({"c":"frame"})", R"(["Frame"])", R"("Frame")", R"(null)"})
        EXPECT_EQ(treeFromJson(Json::parse(text)), nullptr) << text;

    const auto folder = treeFromJson(Json::parse(R"({"c":"Folder","n":"F","k":[
        {"c":"Frame","n":"one"},
        {"c":7,"n":"bad","k":[{"c":"Frame","n":"lost"}]},
        {"c":"Unknown","n":"bad2"},
        3,
        {"c":"TextLabel","n":"two","k":[{"c":"UICorner","n":"c"}]},
        {"c":"RemoteEvent","n":"three"}]})"));
    ASSERT_TRUE(folder);
    // A refused child takes its subtree with it, so lost does not appear, while the siblings after
    // it are still read in their order.
    EXPECT_EQ(childNames(folder), (Names{"Frame one", "TextLabel two", "RemoteEvent three"}));
    EXPECT_EQ(childNames(folder->children()[1]), (Names{"UICorner c"}));
}

TEST(TreeJson, PropertiesThatReadAsNothingKeepTheirDefaults) {
    // Null, an untagged array and an unknown tag each read as nothing, so the defaults stay. The
    // later good properties are still applied, and children that are not an array count as none.
    const auto frame = treeFromJson(Json::parse(R"({"c":"Frame","n":"f","p":{
        "Visible":null, "Size":[1,2,3,4], "Position":{"$":"xx","v":[1,2]},
        "BackgroundTransparency":0.5, "Custom":"text"},"k":"not an array"})"));
    ASSERT_TRUE(frame);
    const auto defaults = Instance::create("Frame", "");
    for (const char* name : {"Visible", "Size", "Position"})
        EXPECT_TRUE(valuesEqual(frame->get(name), defaults->get(name))) << name;
    // The fallback of -1 differs from the expected value, so a missing property could not pass for
    // one that was read.
    EXPECT_EQ(frame->number("BackgroundTransparency", -1), 0.5);
    EXPECT_EQ(frame->string("Custom", ""), "text");
    EXPECT_TRUE(frame->children().empty());
}

TEST(TreeJson, HumanoidHealthIsClampedAgainstTheMaxHealthSetSoFar) {
    const auto humanoid = treeFromJson(Json::parse(R"({"c":"Humanoid","p":{"Health":150,"MaxHealth":200}})"));
    ASSERT_TRUE(humanoid);
    // Properties are applied in key order, so Health comes before MaxHealth. 150 is cut to the
    // limit of 100 in force at that moment, and raising the limit to 200 afterwards does not bring
    // it back.
    EXPECT_EQ(humanoid->number("Health", -1), 100);
    EXPECT_EQ(humanoid->number("MaxHealth", -1), 200);
}

TEST(TreeJson, WriterStopsAtTheDepthBoundOnDeepLocalTrees) {
    // Built bottom-up so that each parenting is O(1).
    auto top = Instance::create("Folder", "0");
    for (int i = 1; i < 20000; ++i) {
        auto parent = Instance::create("Folder", std::to_string(i));
        top->setParent(parent);
        top = parent;
    }
    const Json node = treeToJson(top, nullptr);
    // The writer cuts the chain of 20000 at exactly maxTreeDepth levels and still returns a valid
    // tree.
    EXPECT_EQ(nodeLevels(&node), maxTreeDepth);
    // Property-less nodes that deep still fit the JSON reader's limit.
    const Json parsed = Json::parse(node.dump());
    EXPECT_EQ(nodeLevels(&parsed), maxTreeDepth);
}

// Every node carries tagged property values (a Frame's defaults hold UDim2
// and Color3 values), the deepest JSON a node takes.
TEST(TreeJson, EverythingTheWriterWritesReadsBackInsideAMessage) {
    auto top = Instance::create("Frame", "0");
    // With the first Frame this makes maxTreeDepth + 20 levels, so the writer is certain to reach
    // its bound.
    for (int i = 1; i < maxTreeDepth + 20; ++i) {
        auto parent = Instance::create("Frame", std::to_string(i));
        top->setParent(parent);
        top = parent;
    }
    const Json tree = treeToJson(top, nullptr);
    Json::Object message;
    message.emplace("t", "gui");
    message.emplace("tree", tree);
    // Inside an array the tree sits one level deeper than under tree or surfaces, which makes this
    // the tightest case for the JSON reader's nesting limit.
    message.emplace("shared", Json::Array{tree});
    message.emplace("surfaces", tree);
    Json parsed;
    ASSERT_NO_THROW(parsed = Json::parse(Json(std::move(message)).dump()));
    for (const Json* node : {&parsed.at("tree"), &parsed.at("shared").array().at(0), &parsed.at("surfaces")}) {
        const auto root = treeFromJson(*node);
        ASSERT_TRUE(root);
        // Nothing is lost on reading: the reader accepts the full depth that the writer lets
        // through.
        EXPECT_EQ(instanceLevels(root), maxTreeDepth);
        auto leaf = root;
        while (!leaf->children().empty()) leaf = leaf->children().front();
        EXPECT_EQ(leaf->udim2("Size", {}).x.offset, 100);
    }
}

TEST(TreeJson, ReaderBuildsNoMoreNodesThanItIsGiven) {
    const Json node = Json::parse(R"({"c":"Folder","n":"root","k":[
        {"c":"Folder","n":"a","k":[{"c":"Frame","n":"a1"}]},
        {"c":"Nope","n":"unknown"},
        {"c":"Frame","n":"b"},
        {"c":"Frame","n":"c"}]})");
    struct Case {
        // given is the allowance passed in, left what remains of it after the read.
        std::size_t given, left;
        std::vector<std::string> built;  // "" for no tree at all
    };
    // Nodes are built depth first: an allowance of 3 goes to root, a and a1, leaving none for b.
    // The unknown class uses up nothing, since 4 is enough to reach b, and 9 less the five nodes
    // built leaves 4.
    const Case cases[] = {
        {0, 0, {""}},
        {1, 0, {"root"}},
        {3, 0, {"root", "a", "a1"}},
        {4, 0, {"root", "a", "a1", "b"}},
        {9, 4, {"root", "a", "a1", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        // A fresh copy for each case, because treeFromJson counts it down through the reference.
        std::size_t nodesLeft = c.given;
        const auto root = treeFromJson(node, nodesLeft);
        // A null root becomes a single empty string, which is how the table writes the case of no
        // tree.
        std::vector<std::string> built{root ? root->name() : ""};
        if (root)
            for (const auto& inst : root->descendants()) built.push_back(inst->name());
        EXPECT_EQ(built, c.built);
        EXPECT_EQ(nodesLeft, c.left);
    }
}

// A message of the largest size the transport takes holds several times more
// minimal nodes than one message may build. (The reader's own count is shown
// above with small numbers; building the bound's worth of instances is slow
// under the sanitizers, so it is done once, through an update.)
TEST(TreeJson, OneMessagesUpdateBuildsAtMostTheBoundOfNodes) {
    // One child more than the bound, each the smallest node there is, so that the limit must cut
    // off exactly one.
    Json::Array children(maxTreeNodesPerMessage + 1, Json(Json::Object{{"c", "Folder"}}));
    Json::Object tree;
    tree.emplace("c", "Folder");
    tree.emplace("k", std::move(children));
    const Json node(std::move(tree));

    const auto live = Instance::create("Folder", "");
    applyTreeUpdate(live, Json(), node);  // the live root is not built by the update
    // The root is already live and takes nothing from the allowance, so the children alone may use
    // all of it.
    EXPECT_EQ(live->children().size(), maxTreeNodesPerMessage);
}

TEST(TreeJson, ReaderStopsAtTheDepthBoundOnDeepValuesMadeInCode) {
    // Made in code, this chain never meets the parser's nesting limit, so only treeFromJson's own
    // bound can stop the descent.
    const Json node = test::folderChain(2000);
    const auto root = treeFromJson(node);
    ASSERT_TRUE(root);
    EXPECT_EQ(instanceLevels(root), maxTreeDepth);
}

}  // namespace
}  // namespace zan

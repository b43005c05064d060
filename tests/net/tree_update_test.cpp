// Updating a live tree from the difference between two versions of its JSON.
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

using Lines = std::vector<std::string>;
using test::childNames;

// Turns the difference between two JSON versions of a node tree into edits of live instances
// through applyTreeUpdate, and checks what was touched. LiveTree keeps the JSON applied last
// beside the live tree; its update passes the old and new versions on, then keeps the new one as
// the base for the next call. Entries are paired between the versions by class and name, and the
// live child is then looked up the same way. Results are read from values, from pointer identity,
// or from an event log that has to be started before the update.
Json node(const char* text) { return Json::parse(text); }

// A live tree as the client has it: built from the first version.
struct LiveTree {
    // Needs previous declared before root: members are initialised in declaration order, and root
    // is built from previous.
    explicit LiveTree(const char* first) : previous(node(first)), root(treeFromJson(previous)) {}

    // Every event of the root and its descendants from now on.
    void watchAll() {
        log.watch(root);
        // Instances created after this point are not watched, so a new child shows up only through
        // the ChildAdded of a watched parent.
        for (const auto& inst : root->descendants()) log.watch(inst);
    }

    void update(const char* next) {
        Json json = node(next);
        // The old version has to stay in place until the call returns, because it is the base of
        // the comparison. Live values are not read back into it, so a local change does not count
        // as a difference later on.
        applyTreeUpdate(root, previous, json);
        previous = std::move(json);
    }

    Json previous;
    std::shared_ptr<Instance> root;
    test::EventLog log;
};

constexpr const char* twoChildren = R"({"c":"Frame","n":"root","p":{"Visible":true},"k":[
    {"c":"TextLabel","n":"a","p":{"Text":"A"}},
    {"c":"Frame","n":"b","p":{"ZIndex":1}}]})";

// The tree holds twins on two levels, two Frames "Panel" and two buttons "Ok", so pairing by class
// and name alone would be ambiguous here. Each twin has to meet its own counterpart: if the second
// "Ok" were compared with the first, its Text would change and the log would not be empty.
TEST(TreeUpdate, SameTreeChangesNothingAndFiresNothing) {
    LiveTree tree(R"({"c":"ScreenGui","n":"Main","p":{"DisplayOrder":2},"k":[
        {"c":"Frame","n":"Panel","p":{"Size":{"$":"u2","v":[0,10,0,20]},"Visible":false},"k":[
            {"c":"TextButton","n":"Ok","p":{"Text":"OK"}},
            {"c":"TextButton","n":"Ok","p":{"Text":"OK too"}}]},
        {"c":"Frame","n":"Panel"}]})");
    const auto before = tree.root->descendants();
    tree.watchAll();
    tree.update(tree.previous.dump().c_str());
    EXPECT_EQ(tree.log.take(), Lines{});
    // Compares shared pointers, so an instance rebuilt with equal contents would fail here.
    EXPECT_EQ(tree.root->descendants(), before);
}

TEST(TreeUpdate, ChangesOnlyWhatDiffersInPlace) {
    LiveTree tree(R"({"c":"ScreenGui","n":"Main","k":[
        {"c":"Frame","n":"Panel","k":[
            {"c":"TextLabel","n":"Score","p":{"Text":"0"}},
            {"c":"TextLabel","n":"Time","p":{"Text":"10"}}]},
        {"c":"Frame","n":"Other"}]})");
    const auto before = tree.root->descendants();
    tree.watchAll();
    tree.update(R"({"c":"ScreenGui","n":"Main","k":[
        {"c":"Frame","n":"Panel","k":[
            {"c":"TextLabel","n":"Score","p":{"Text":"0"}},
            {"c":"TextLabel","n":"Time","p":{"Text":"9"}}]},
        {"c":"Frame","n":"Other"}]})");
    EXPECT_EQ(tree.log.take(), Lines{"Time.Changed(Text)"});
    EXPECT_EQ(tree.root->descendants(), before);
    // descendants() goes depth first: Panel, Score, Time, Other. Index 2 is therefore Time, whose
    // text went from 10 to 9.
    EXPECT_EQ(before[2]->string("Text", ""), "9");
}

// Listeners can see the order of effects, so the whole log is compared rather than the end state
// alone. Within the properties the order is by name, not as written: the JSON gives ZIndex before
// Active, yet Active fires first. Children follow the order of the next list, which puts "new"
// before "kept", and only then do the vanished ones go, in the order of the old list.
TEST(TreeUpdate, EffectsComeRenameThenPropertiesThenChildrenThenRemovals) {
    LiveTree tree(R"({"c":"Frame","n":"root","k":[
        {"c":"Frame","n":"gone"},
        {"c":"Frame","n":"kept","p":{"ZIndex":1}},
        {"c":"Frame","n":"gone2"}]})");
    tree.watchAll();
    tree.update(R"({"c":"Frame","n":"renamed","p":{"ZIndex":3,"Active":true},"k":[
        {"c":"Folder","n":"new"},
        {"c":"Frame","n":"kept","p":{"ZIndex":2}}]})");
    // The log labels an instance with the name it had when it was watched, which is why the root's
    // later events still say "root" after its rename. Each removal gives three events: Destroying
    // on the child, ChildRemoved on the parent, then the child's change of Parent.
    EXPECT_EQ(tree.log.take(), (Lines{
                                   "root.Changed(Name)",
                                   "root.Changed(Active)",
                                   "root.Changed(ZIndex)",
                                   "root.ChildAdded(new)",
                                   "kept.Changed(ZIndex)",
                                   "gone.Destroying()",
                                   "root.ChildRemoved(gone)",
                                   "gone.Changed(Parent)",
                                   "gone2.Destroying()",
                                   "root.ChildRemoved(gone2)",
                                   "gone2.Changed(Parent)",
                               }));
    EXPECT_EQ(tree.root->name(), "renamed");
    // "new" is first in the JSON but last in the live tree, since additions are appended and not
    // inserted at their listed position.
    EXPECT_EQ(childNames(tree.root), (Lines{"Frame kept", "Folder new"}));
}

// A property is written only if its JSON text differs between the two versions, whatever the live
// value is. Each property here takes a different route to being left alone, and the name "local"
// survives because both versions say "f".
TEST(TreeUpdate, LocalChangesSurviveUntilTheJsonTextChanges) {
    LiveTree tree(R"({"c":"Frame","n":"f","p":{"ZIndex":1,"Visible":true,"BackgroundTransparency":0,"LayoutOrder":null}})");
    tree.root->set("LayoutOrder", 5.0);
    tree.root->set("ZIndex", 5.0);
    tree.root->set("Visible", false);
    tree.root->set("BackgroundTransparency", 0.5);
    tree.root->setName("local");
    // 1.0 has the same text as 1, and an infinity the text of null; null
    // (how references travel) is left alone; a property missing from the next
    // tree keeps its live value.
    tree.update(R"({"c":"Frame","n":"f","p":{"ZIndex":1.0,"Visible":null,"LayoutOrder":1e999}})");
    EXPECT_EQ(tree.root->number("ZIndex", 0), 5);
    EXPECT_EQ(tree.root->number("LayoutOrder", 0), 5);
    EXPECT_FALSE(tree.root->boolean("Visible", true));
    EXPECT_EQ(tree.root->number("BackgroundTransparency", 0), 0.5);
    EXPECT_EQ(tree.root->name(), "local");

    // The base is now the second version, where ZIndex was 1.0 and Visible was null. Both texts
    // differ from 2 and true, so both local values are overwritten.
    tree.update(R"({"c":"Frame","n":"f","p":{"ZIndex":2,"Visible":true}})");
    EXPECT_EQ(tree.root->number("ZIndex", 0), 2);
    EXPECT_TRUE(tree.root->boolean("Visible", false));
}

// Properties are applied in name order, so Health is set while MaxHealth is still 100: the 150 is
// cut to 100, and only afterwards does MaxHealth rise to 200.
TEST(TreeUpdate, HumanoidHealthIsClampedAgainstTheMaxHealthInForce) {
    LiveTree tree(R"({"c":"Humanoid","p":{"Health":100,"MaxHealth":100}})");
    tree.update(R"({"c":"Humanoid","p":{"Health":150,"MaxHealth":200}})");
    EXPECT_EQ(tree.root->number("Health", 0), 100);
    EXPECT_EQ(tree.root->number("MaxHealth", 0), 200);
    // Compared against the previous JSON, not the live value: still 100.
    tree.update(R"({"c":"Humanoid","p":{"Health":150,"MaxHealth":200}})");
    EXPECT_EQ(tree.root->number("Health", 0), 100);
}

// The order of the children in the JSON is not carried over. Both entries find their partners by
// class and name, get their new values, and the live order stays a, b.
TEST(TreeUpdate, ReorderedChildrenAreUpdatedWhereTheyStand) {
    LiveTree tree(twoChildren);
    const auto a = tree.root->children()[0];
    const auto b = tree.root->children()[1];
    tree.update(R"({"c":"Frame","n":"root","k":[
        {"c":"Frame","n":"b","p":{"ZIndex":7}},
        {"c":"TextLabel","n":"a","p":{"Text":"A2"}}]})");
    ASSERT_EQ(tree.root->children().size(), 2u);
    EXPECT_EQ(tree.root->children()[0], a);
    EXPECT_EQ(tree.root->children()[1], b);
    EXPECT_EQ(a->string("Text", ""), "A2");
    EXPECT_EQ(b->number("ZIndex", 0), 7);
}

// Among children of equal class and name, the first entry pairs with the first, the second with
// the second. Surplus old entries are removed from the end of the run, and surplus new ones are
// built.
TEST(TreeUpdate, TwinsAreMatchedInOrder) {
    LiveTree fewer(R"({"c":"Folder","k":[{"c":"Frame","n":"a","p":{"ZIndex":1}},{"c":"Frame","n":"a","p":{"ZIndex":2}}]})");
    const auto first = fewer.root->children()[0];
    const auto second = fewer.root->children()[1];
    // The single remaining entry pairs with the twin that had ZIndex 1, which becomes 9. The twin
    // with ZIndex 2 has no partner left and is destroyed, although its entry is no less similar to
    // the new one.
    fewer.update(R"({"c":"Folder","k":[{"c":"Frame","n":"a","p":{"ZIndex":9}}]})");
    ASSERT_EQ(fewer.root->children().size(), 1u);
    EXPECT_EQ(fewer.root->children()[0], first);
    EXPECT_EQ(first->number("ZIndex", 0), 9);
    EXPECT_TRUE(second->destroyed());

    LiveTree more(R"({"c":"Folder","k":[{"c":"Frame","n":"a","p":{"ZIndex":1}}]})");
    const auto only = more.root->children()[0];
    more.update(R"({"c":"Folder","k":[{"c":"Frame","n":"a","p":{"ZIndex":3}},{"c":"Frame","n":"a","p":{"ZIndex":4}}]})");
    ASSERT_EQ(more.root->children().size(), 2u);
    EXPECT_EQ(more.root->children()[0], only);
    EXPECT_EQ(only->number("ZIndex", 0), 3);
    EXPECT_EQ(more.root->children()[1]->number("ZIndex", 0), 4);
}

// A child's name is part of its identity, unlike the root's: a new name means one child vanished
// and another appeared, even with the same class and properties.
TEST(TreeUpdate, RenamedChildIsReplacedAndAppended) {
    LiveTree tree(twoChildren);
    const auto a = tree.root->children()[0];
    // Marks the live instance. The attribute is missing from the child found at the end, which
    // shows that it is a new instance and not a renamed one.
    a->setAttribute("local", true);
    tree.update(R"({"c":"Frame","n":"root","k":[
        {"c":"TextLabel","n":"a2","p":{"Text":"A"}},
        {"c":"Frame","n":"b","p":{"ZIndex":1}}]})");
    EXPECT_TRUE(a->destroyed());
    EXPECT_EQ(childNames(tree.root), (Lines{"Frame b", "TextLabel a2"}));
    EXPECT_TRUE(tree.root->children()[1]->attributes().empty());
}

// With a null previous version there is nothing to pair with, so every entry counts as new. The
// live Frame "local" is not searched for as a match, and a second one is built next to it.
TEST(TreeUpdate, NullPreviousBuildsEverythingBesideLocalChildren) {
    auto root = Instance::create("Frame", "root");
    test::make("Frame", "local", root);
    applyTreeUpdate(root, Json(), node(R"({"c":"Frame","n":"root","p":{"ZIndex":4},"k":[
        {"c":"Frame","n":"local"},{"c":"TextLabel","n":"t"}]})"));
    EXPECT_EQ(root->number("ZIndex", 0), 4);
    EXPECT_EQ(childNames(root), (Lines{"Frame local", "Frame local", "TextLabel t"}));
}

TEST(TreeUpdate, LocalTwinOfAVanishedChildIsDestroyedWhenItComesFirst) {
    LiveTree tree(R"({"c":"Folder","k":[{"c":"Frame","n":"x"}]})");
    const auto fromServer = tree.root->children()[0];
    const auto local = Instance::create("Frame", "x");
    // Detaching and attaching again moves the server's child behind the local one, because
    // setParent appends. The test's own pointer keeps it alive in between.
    fromServer->setParent(nullptr);
    local->setParent(tree.root);
    fromServer->setParent(tree.root);
    // The removal looks for a live Frame named "x" and takes the first it finds, which is now the
    // local one. One entry vanished, so one instance goes and the server's own child stays.
    tree.update(R"({"c":"Folder","k":[]})");
    EXPECT_TRUE(local->destroyed());
    EXPECT_FALSE(fromServer->destroyed());
    EXPECT_EQ(tree.root->children().size(), 1u);
}

// An entry present in both versions is never treated as new, so a live child destroyed locally
// does not come back even though its entry changed.
TEST(TreeUpdate, MatchedChildWhoseLiveTwinIsGoneIsNeitherRebuiltNorUpdated) {
    LiveTree tree(twoChildren);
    tree.root->children()[0]->destroy();
    // After the destroy, index 0 is b. Under its new name the lookup for "b" misses it, so the
    // ZIndex of 8 has nowhere to go and it keeps 1.
    tree.root->children()[0]->setName("renamed locally");
    tree.update(R"({"c":"Frame","n":"root","k":[
        {"c":"TextLabel","n":"a","p":{"Text":"changed"}},
        {"c":"Frame","n":"b","p":{"ZIndex":8}}]})");
    EXPECT_EQ(childNames(tree.root), (Lines{"Frame renamed locally"}));
    EXPECT_EQ(tree.root->children()[0]->number("ZIndex", 0), 1);
}

TEST(TreeUpdate, MalformedMembersChangeNothingOrRemoveChildren) {
    LiveTree tree(twoChildren);
    const auto a = tree.root->children()[0];
    // A "p" that is not an object is ignored, and Visible keeps its value. A "k" that is not an
    // array counts as an empty list, which makes both old children vanished ones.
    tree.update(R"({"c":"Frame","n":"root","p":[1,2],"k":{"c":"Frame"}})");
    EXPECT_TRUE(tree.root->boolean("Visible", false));
    EXPECT_TRUE(a->destroyed());
    EXPECT_TRUE(tree.root->children().empty());

    // Entries that are not nodes, and classes that cannot be made, add nothing.
    tree.update(R"({"c":"Frame","n":"root","k":[7,null,{"c":"Nope"},{"c":"BaseRemoteEvent"}]})");
    EXPECT_TRUE(tree.root->children().empty());
    // The previous version now lists four entries that never became instances. Dropping them finds
    // nothing live to destroy.
    tree.update(R"({"c":"Frame","n":"root","k":[]})");
    EXPECT_TRUE(tree.root->children().empty());

    // No live tree: nothing to do, and the tree the JSON came from is untouched.
    tree.watchAll();
    applyTreeUpdate(nullptr, tree.previous, node(twoChildren));
    EXPECT_EQ(tree.log.take(), Lines{});
    EXPECT_TRUE(tree.root->children().empty());
}

TEST(TreeUpdate, EmptyNamesStayMatchedToTheInstancesBuiltFromThem) {
    // A node with an empty name is built under its class name; later
    // versions of the same node must still find it.
    LiveTree tree(R"({"c":"Folder","n":"","k":[{"c":"Frame","n":"","p":{"ZIndex":1}}]})");
    const auto frame = tree.root->children()[0];
    ASSERT_EQ(frame->name(), "Frame");
    tree.update(R"({"c":"Folder","n":"","k":[{"c":"Frame","n":"","p":{"ZIndex":2}}]})");
    EXPECT_EQ(frame->number("ZIndex", 0), 2);
    // Renames the root and drops the Frame. The removal, too, has to look for the class name
    // "Frame", since the old entry's own name is empty.
    tree.update(R"({"c":"Folder","n":"root","k":[]})");
    EXPECT_TRUE(frame->destroyed());
    EXPECT_EQ(tree.root->name(), "root");
    // An empty name resolves to the class name in a rename as well, so "root" becomes "Folder".
    tree.update(R"({"c":"Folder","n":""})");
    EXPECT_EQ(tree.root->name(), "Folder");
}

// The live child is looked up at the moment its entry is handled. A list of live children gathered
// before the first change would still hold the destroyed b.
TEST(TreeUpdate, ListenersThatReshapeTheChildrenMidUpdateAreFollowed) {
    LiveTree tree(twoChildren);
    const auto a = tree.root->children()[0];
    const auto oldB = tree.root->children()[1];
    std::shared_ptr<Instance> newB;
    // While a is updated, a script replaces b by a fresh Frame of the same name.
    a->Changed.connect([&](const std::vector<Value>&) {
        // Makes the swap happen once, however often a reports a change.
        if (newB) return;
        oldB->destroy();
        newB = Instance::create("Frame", "b");
        newB->setParent(tree.root);
    });
    tree.update(R"({"c":"Frame","n":"root","k":[
        {"c":"TextLabel","n":"a","p":{"Text":"A2"}},
        {"c":"Folder","n":"new"},
        {"c":"Frame","n":"b","p":{"ZIndex":6}}]})");
    ASSERT_TRUE(newB);
    // The fresh b was attached while a was being updated, before the Folder entry was reached, so
    // it stands ahead of "new".
    EXPECT_EQ(childNames(tree.root), (Lines{"TextLabel a", "Frame b", "Folder new"}));
    EXPECT_EQ(tree.root->children()[1], newB);
    // The value arrives because the two JSON versions differ, 1 against 6; the fresh instance's
    // own ZIndex plays no part in that decision.
    EXPECT_EQ(newB->number("ZIndex", 0), 6);
}

// Children are matched by the names they have when they are looked for, also
// names a listener gave them during the update.
TEST(TreeUpdate, ChildrenRenamedByAListenerAreMatchedUnderTheirNewNames) {
    constexpr const char* first = R"({"c":"Frame","n":"root","k":[
        {"c":"TextLabel","n":"a","p":{"Text":"A"}},
        {"c":"Frame","n":"x"},
        {"c":"Frame","n":"b","p":{"ZIndex":1}}]})";
    struct Case {
        const char* name;
        const char* next;
        // In the dropped case this is 1, the value x already had without any ZIndex in its JSON.
        int xZIndex;        // x's ZIndex afterwards
        bool xDestroyed;
    };
    const Case cases[] = {
        {"b updated", R"({"c":"Frame","n":"root","k":[
            {"c":"TextLabel","n":"a","p":{"Text":"A2"}},
            {"c":"Frame","n":"x"},
            {"c":"Frame","n":"b","p":{"ZIndex":7}}]})", 7, false},
        {"b dropped", R"({"c":"Frame","n":"root","k":[
            {"c":"TextLabel","n":"a","p":{"Text":"A2"}},
            {"c":"Frame","n":"x"}]})", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveTree tree(first);
        const auto a = tree.root->children()[0];
        const auto x = tree.root->children()[1];
        const auto b = tree.root->children()[2];
        // While a is updated, a script renames b to "zz" and x to "b".
        a->Changed.connect([&](const std::vector<Value>&) {
            b->setName("zz");
            x->setName("b");
        });
        tree.update(c.next);
        EXPECT_EQ(x->number("ZIndex", 0), c.xZIndex);
        EXPECT_EQ(x->destroyed(), c.xDestroyed);
        EXPECT_EQ(b->number("ZIndex", 0), 1);
        EXPECT_FALSE(b->destroyed());
    }
}

TEST(TreeUpdate, ListenerThatDropsTheTreeMidUpdateIsSafe) {
    LiveTree tree(twoChildren);
    // Watches the root without owning it, so that the last check can tell whether the update held
    // on to the tree after returning.
    const std::weak_ptr<Instance> root = tree.root;
    const auto a = tree.root->children()[0];
    // The listener destroys the tree and lets go of the only other owner.
    a->Changed.connect([&tree](const std::vector<Value>&) {
        // Moving the pointer out empties tree.root while the update is still running on that tree.
        // The moved pointer is released at the end of this statement, so the update needs an owner
        // of its own to go on to the Folder entry.
        if (const auto dropped = std::move(tree.root)) dropped->destroy();
    });
    applyTreeUpdate(tree.root, tree.previous, node(R"({"c":"Frame","n":"root","k":[
        {"c":"TextLabel","n":"a","p":{"Text":"A2"}},{"c":"Folder","n":"c"}]})"));
    EXPECT_TRUE(a->destroyed());
    EXPECT_TRUE(root.expired());
}

TEST(TreeUpdate, WideParentsStayMatchedOneToOne) {
    // Many twins and many distinct names under one parent, reversed in the
    // next version: every live child is kept and updated exactly once.
    std::string first = R"({"c":"Folder","k":[)";
    // Copied while first holds just the opening text; the two lists grow apart from here.
    std::string next = first;
    const int n = 300;
    // Gives names 0 to 99 three times over, so each name has three twins, 100 places apart, and
    // each ZIndex equals the position.
    for (int i = 0; i < n; ++i) {
        const std::string name = std::to_string(i % 100);
        first += (i ? "," : "") + std::string(R"({"c":"Frame","n":")") + name + R"(","p":{"ZIndex":)" + std::to_string(i) + "}}";
    }
    for (int i = n - 1; i >= 0; --i) {
        const std::string name = std::to_string(i % 100);
        next += std::string(R"({"c":"Frame","n":")") + name + R"(","p":{"ZIndex":)" + std::to_string(1000 + i) + "}}" +
                (i ? "," : "");
    }
    first += "]}";
    next += "]}";
    LiveTree tree(first.c_str());
    const auto before = tree.root->descendants();
    tree.update(next.c_str());
    ASSERT_EQ(tree.root->descendants(), before);
    // The k-th twin of a name takes the k-th entry of that name in the next
    // list, which the reversal took from the (2 - k)-th twin of the first.
    for (int i = 0; i < n; ++i) {
        const int k = i / 100;
        // For name "5" the next list gives 1205, 1105, 1005 in that order. So position 5 (k = 0)
        // expects 1000 + 200 + 5, position 105 expects 1105 and position 205 expects 1005.
        EXPECT_EQ(before[static_cast<std::size_t>(i)]->number("ZIndex", 0), 1000 + 100 * (2 - k) + i % 100) << i;
    }
}

// A Json value put together in code has not been through the parser, so the tree functions have to
// keep to maxTreeDepth themselves. The root counts as level 1.
TEST(TreeUpdate, StopsAtTheDepthBoundOnDeepValuesMadeInCode) {
    const Json chain = test::folderChain(1000);
    auto root = Instance::create("Folder", "");
    applyTreeUpdate(root, Json(), chain);
    EXPECT_EQ(test::instanceLevels(root), maxTreeDepth);

    // An update of what was built reaches the deepest level built, and no further.
    Json next = chain;
    Json* deepest = &next;
    // Takes maxTreeDepth - 1 steps down from level 1 and so ends at the deepest level that was
    // built. The pointer stays valid because no array on the way is resized.
    for (int level = 1; level < maxTreeDepth; ++level)
        deepest = &std::get<Json::Array>(std::get<Json::Object>(deepest->value)["k"].value)[0];
    // Changes the last level built and the one below it. The first change has to show up in the
    // live tree; the second must neither show up nor add a level.
    std::get<Json::Object>(deepest->value)["n"] = "renamed";
    std::get<Json::Object>(std::get<Json::Array>(std::get<Json::Object>(deepest->value)["k"].value)[0].value)["n"] =
        "beyond";
    applyTreeUpdate(root, chain, next);
    auto leaf = root;
    while (!leaf->children().empty()) leaf = leaf->children().front();
    EXPECT_EQ(leaf->name(), "renamed");
    EXPECT_EQ(test::instanceLevels(root), maxTreeDepth);
}

}  // namespace
}  // namespace zan

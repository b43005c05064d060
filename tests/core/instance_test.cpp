// The instance tree: moves and destroys with the events they fire (and what
// listeners may do meanwhile), properties and the caches kept on them,
// searches, cloning, the data model's services and the revisions readers watch.
#include "core/instance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <utility>

#include "core/data_model.h"
#include "tests/core/tree_helpers.h"

namespace zan {
namespace {

using Lines = std::vector<std::string>;

using test::make;

// Keeps the order of the range, so a comparison with its result checks the order of children as
// well as which ones are there.
std::vector<std::string> namesOf(const auto& instances) {
    std::vector<std::string> names;
    for (const auto& inst : instances) names.push_back(inst->name());
    return names;
}

TEST(InstanceTree, MovingFiresRemovedAddedThenChanged) {
    auto a = make("Folder", "A");
    auto b = make("Folder", "B");
    // B already has a child, so the check on its list below also shows that a child moved in goes
    // to the end, after b1.
    make("Folder", "b1", b);
    auto x = make("Folder", "x", a);
    test::EventLog log;
    for (const auto& inst : {a, b, x}) log.watch(inst);

    x->setParent(b);
    EXPECT_EQ(log.take(), (Lines{"A.ChildRemoved(x)", "B.ChildAdded(x)", "x.Changed(Parent)"}));
    EXPECT_TRUE(a->children().empty());
    EXPECT_EQ(namesOf(b->children()), (Lines{"b1", "x"}));
    EXPECT_EQ(x->parent(), b);

    // A move to no parent has no new parent to tell, so ChildAdded is absent, while the old
    // parent's ChildRemoved still comes before the instance's own Changed.
    x->setParent(nullptr);
    EXPECT_EQ(log.take(), (Lines{"B.ChildRemoved(x)", "x.Changed(Parent)"}));
    EXPECT_EQ(x->parent(), nullptr);
}

TEST(InstanceTree, RefusedMovesChangeNothingAndFireNothing) {
    auto root = make("Folder", "root");
    auto x = make("Folder", "x", root);
    auto child = make("Folder", "child", x);
    auto deep = make("Folder", "deep", child);
    auto loose = make("Folder", "loose");
    auto gone = make("Folder", "gone", root);
    // Destroyed before the log starts watching, so its own events do not show up among those of
    // the refused moves.
    gone->destroy();
    test::EventLog log;
    for (const auto& inst : {root, x, child, deep, loose, gone}) log.watch(inst);

    x->setParent(root);         // already its parent
    x->setParent(x);            // itself
    x->setParent(child);        // a child
    x->setParent(deep);         // a deeper descendant
    loose->setParent(nullptr);  // unparented already
    gone->setParent(root);      // destroyed
    EXPECT_TRUE(log.take().empty());
    EXPECT_EQ(x->parent(), root);
    EXPECT_EQ(namesOf(root->children()), (Lines{"x"}));
    EXPECT_EQ(gone->parent(), nullptr);
}

TEST(InstanceTree, DestroyFiresDepthFirstAndDetachesLast) {
    auto grand = make("Folder", "G");
    auto parent = make("Folder", "P", grand);
    auto c1 = make("Folder", "c1", parent);
    auto c2 = make("Folder", "c2", parent);
    test::EventLog log;
    for (const auto& inst : {grand, parent, c1, c2}) log.watch(inst);

    parent->destroy();
    // Destroying runs from the top down: P announces it first, then c1 is finished completely, up
    // to its Changed, before c2 begins. P leaves G only after both children are gone, so a
    // listener on P's Destroying still finds the whole subtree in place.
    EXPECT_EQ(log.take(), (Lines{"P.Destroying()", "c1.Destroying()", "P.ChildRemoved(c1)", "c1.Changed(Parent)",
                                 "c2.Destroying()", "P.ChildRemoved(c2)", "c2.Changed(Parent)",
                                 "G.ChildRemoved(P)", "P.Changed(Parent)"}));
    for (const auto& inst : {parent, c1, c2}) EXPECT_TRUE(inst->destroyed());
    EXPECT_TRUE(grand->children().empty());
    EXPECT_TRUE(parent->children().empty());

    // The destroyed state set by the first call makes this one a no-op, so listeners see
    // Destroying at most once per instance.
    parent->destroy();  // once only
    EXPECT_TRUE(log.take().empty());
}

TEST(InstanceTree, DestroyedInstanceKeepsWorkingExceptForParenting) {
    auto holder = make("Folder", "holder");
    auto part = make("Part", "p");
    part->setAttribute("tag", 1.0);
    // Watching starts after the destroy, so the log holds only what the dead instance does later.
    part->destroy();
    test::EventLog log;
    log.watch(part);

    part->setParent(holder);
    EXPECT_EQ(part->parent(), nullptr);
    part->set("Transparency", 0.5);
    part->setName("q");
    part->setAttribute("tag", 2.0);
    // The refused move leaves no line. The lines after the rename still begin with p: the log
    // keeps the label it took when watching began, not the current name q.
    EXPECT_EQ(log.take(), (Lines{"p.Changed(Transparency)", "p.Changed(Name)", "p.AttributeChanged(tag)"}));
    EXPECT_EQ(part->number("Transparency", -1), 0.5);
}

TEST(InstanceTree, DestroyingListenerMayMoveTheInstanceWhichIsThenDetached) {
    auto a = make("Folder", "A");
    auto b = make("Folder", "B");
    auto x = make("Folder", "x", a);
    // The capture by reference matters: a listener holding a copy of the shared pointer would be
    // owned by x and own x in turn, and x would never be freed.
    x->Destroying.connect([&](auto&) { x->setParent(b); });
    test::EventLog log;
    log.watch(b);
    x->destroy();
    // The listener's move from A to B completes inside destroy. The final detach must therefore
    // use the parent x has by then: taking A, the parent from before Destroying, would leave a
    // destroyed child in B's list.
    EXPECT_EQ(log.take(), (Lines{"B.ChildAdded(x)", "B.ChildRemoved(x)"}));
    EXPECT_TRUE(a->children().empty());
    EXPECT_TRUE(b->children().empty());
    EXPECT_TRUE(x->destroyed());
}

// The old parent's ChildRemoved listeners run between the check that a move
// is allowed and the move itself.
TEST(InstanceTree, MoveThatListenersTurnedIntoALoopLeavesTheInstanceDetached) {
    auto p = make("Folder", "P");
    auto x = make("Folder", "X", p);
    auto y = make("Folder", "Y");
    // Runs while X is between parents. At that moment Y is not above X, so putting Y under X is a
    // legal move and succeeds.
    p->ChildRemoved.connect([&](auto&) { y->setParent(x); });
    test::EventLog log;
    log.watch(x);
    x->setParent(y);  // Y is now under X: X under Y would close a loop

    // An assertion and not an expectation, because with X under Y and Y under X the walks further
    // down would go round without end.
    ASSERT_EQ(x->parent(), nullptr);
    EXPECT_EQ(y->parent(), x);
    EXPECT_EQ(namesOf(x->children()), Lines{"Y"});
    EXPECT_TRUE(y->children().empty());
    EXPECT_TRUE(p->children().empty());
    // The first line comes from the listener's nested move, the second from the outer one. Changed
    // fires although the target was refused in the end, because X did lose its parent P.
    EXPECT_EQ(log.take(), (Lines{"X.ChildAdded(Y)", "X.Changed(Parent)"}));
    // The tree stays walkable and movable.
    EXPECT_TRUE(y->isDescendantOf(x));
    EXPECT_FALSE(x->isDescendantOf(y));
    // Here Y is a descendant from the start, so the check at the beginning of the move refuses it
    // and X stays without a parent.
    x->setParent(y);
    EXPECT_EQ(x->parent(), nullptr);
    // Only Y is below X, so a copy of the subtree has exactly one descendant. A leftover loop
    // would show here as well.
    EXPECT_EQ(x->clone()->descendants().size(), 1u);
}

TEST(InstanceTree, MoveMadeByTheOldParentsListenersStands) {
    auto p = make("Folder", "P");
    auto x = make("Folder", "X", p);
    auto y = make("Folder", "Y");
    auto z = make("Folder", "Z");
    bool moved = false;
    // The exchange returns the old flag, so the listener moves X the first time only. It stays
    // connected for the second half of the test, where X leaves P again and must not be sent to Z
    // once more.
    p->ChildRemoved.connect([&](auto&) {
        if (!std::exchange(moved, true)) x->setParent(z);
    });
    // The nested move to Z finishes before this one goes on. The outer move then has to see that X
    // was placed elsewhere and give way, or X would end up in the lists of both Z and Y.
    x->setParent(y);
    EXPECT_EQ(x->parent(), z);
    EXPECT_EQ(namesOf(z->children()), Lines{"X"});
    EXPECT_TRUE(y->children().empty());

    // Moved away and straight back: X stays once under P.
    auto q = make("Folder", "Q");
    x->setParent(p);
    bool movedBack = false;
    p->ChildRemoved.connect([&](auto&) {
        if (std::exchange(movedBack, true)) return;
        // After these two moves X is under P again, just as before the outer move began. The outer
        // move must still notice that it was overtaken: carrying on would put X under Y too, and
        // attaching it twice would list it twice under P.
        x->setParent(q);
        x->setParent(p);
    });
    x->setParent(y);
    EXPECT_EQ(x->parent(), p);
    EXPECT_EQ(namesOf(p->children()), Lines{"X"});
    EXPECT_TRUE(y->children().empty());
    EXPECT_TRUE(q->children().empty());
}

TEST(InstanceProperties, SetFiresChangedOnlyForARealChange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto inst = make("Folder", "f");
    test::EventLog log;
    log.watch(inst);

    inst->set("A", 1.0);
    inst->set("A", 1.0);                // equal: nothing
    inst->set("A", std::string("1"));   // another alternative: a change
    inst->set("B", Value{});            // nothing under an absent name is stored
    inst->set("B", Value{});            // and then equal
    inst->set("N", nan);
    inst->set("N", nan);                // NaN never equals itself
    inst->set("Z", -0.0);
    inst->set("Z", 0.0);                // 0 equals -0
    EXPECT_EQ(log.take(), (Lines{"f.Changed(A)", "f.Changed(A)", "f.Changed(B)", "f.Changed(N)", "f.Changed(N)",
                                 "f.Changed(Z)"}));
    // A stored empty value and an absent name both read as alternative 0 through get, so only the
    // property map tells them apart. This is why the first empty set of B counts as a change.
    EXPECT_TRUE(inst->properties().contains("B"));
    EXPECT_EQ(inst->get("B").index(), 0u);
    EXPECT_EQ(inst->get("missing").index(), 0u);
    // The sign shows that the second set stored nothing: the value is still the first -0. The
    // fallback 1 has no sign bit, so a missing property would fail here.
    EXPECT_TRUE(std::signbit(inst->number("Z", 1)));
}

// What readers keep with an instance: a cache per slot, told stale by the
// properties revision, which only a stored change grows.
struct Kept final : Instance::PropertyCache {
    // Marks which cache object a slot returned: a newly made one reads 0.
    int value = 0;
};
struct OtherKept final : Instance::PropertyCache {};

TEST(InstanceProperties, ReadersKeepACacheEachThatAStoredChangeMakesStale) {
    auto inst = make("Frame", "f");
    Kept& layout = inst->propertyCache<Kept>(Instance::CacheSlot::layout);
    // An empty readAt means nothing has been read yet. The reader fills in the revision it read
    // at, and the cache holds as long as that equals the instance's current revision.
    EXPECT_FALSE(layout.readAt.has_value());
    layout.value = 1;
    layout.readAt = inst->propertiesRevision();
    // Filling another slot must neither replace nor move the layout cache, which the next two
    // lines check by address and by content.
    inst->propertyCache<Kept>(Instance::CacheSlot::drawing).value = 2;
    EXPECT_EQ(&inst->propertyCache<Kept>(Instance::CacheSlot::layout), &layout);
    EXPECT_EQ(layout.value, 1);

    inst->set("Visible", true);  // as it was: nothing stored
    EXPECT_EQ(layout.readAt, inst->propertiesRevision());
    inst->set("Visible", false);
    EXPECT_NE(layout.readAt, inst->propertiesRevision());

    // A reader asking for another type gets a new, unread cache in place.
    EXPECT_FALSE(inst->propertyCache<OtherKept>(Instance::CacheSlot::layout).readAt.has_value());
    // Asking for OtherKept threw away the Kept that held 1, so the reference layout must not be
    // used from here on. Going back to Kept makes yet another new object, while the drawing slot
    // is untouched.
    EXPECT_EQ(inst->propertyCache<Kept>(Instance::CacheSlot::layout).value, 0);
    EXPECT_EQ(inst->propertyCache<Kept>(Instance::CacheSlot::drawing).value, 2);
    // A clone starts with caches of its own: the 2 kept for the original does not come along.
    EXPECT_EQ(inst->clone()->propertyCache<Kept>(Instance::CacheSlot::drawing).value, 0);
}

TEST(InstanceProperties, SetNameAndSetAttributeAlwaysFire) {
    auto inst = make("Folder", "f");
    test::EventLog log;
    log.watch(inst);
    // The same name as before. Unlike set, setName and setAttribute do not compare with the old
    // value, so repeating a call fires again.
    inst->setName("f");
    inst->setAttribute("k", true);
    inst->setAttribute("k", true);
    EXPECT_EQ(log.take(), (Lines{"f.Changed(Name)", "f.AttributeChanged(k)", "f.AttributeChanged(k)"}));
    EXPECT_FALSE(inst->properties().contains("k"));  // attributes are their own name space
    EXPECT_EQ(std::get<bool>(inst->attributes().at("k")), true);
}

TEST(InstanceProperties, TypedReadsNeverConvert) {
    auto inst = make("Folder", "f");
    inst->set("num", 2.0);
    inst->set("text", std::string("2"));
    inst->set("flag", true);
    inst->set("v3", Vec3{1, 2, 3});
    // The fallbacks in this test differ from what is stored or from what a conversion would give,
    // so each result shows which of the two was returned.
    EXPECT_EQ(inst->number("num", 9), 2);
    EXPECT_EQ(inst->number("text", 9), 9);
    EXPECT_EQ(inst->number("missing", 9), 9);
    EXPECT_EQ(inst->string("num", "fb"), "fb");
    EXPECT_EQ(inst->string("text", "fb"), "2");
    // Read as a truth value the stored 2 would be true, so false can only be the fallback.
    EXPECT_EQ(inst->boolean("num", false), false);
    EXPECT_EQ(inst->boolean("flag", false), true);
    EXPECT_EQ(inst->vec3("v3", {}).z, 3);
    // The stored vector begins with 1. Getting 7 shows that a Vec3 is not cut down to a Vec2.
    EXPECT_EQ(inst->vec2("v3", {7, 8}).x, 7);
    EXPECT_EQ(inst->color("v3", {0.5, 0, 0}).r, 0.5);
    EXPECT_EQ(inst->udim("v3", {0, 4}).offset, 4);
    EXPECT_EQ(inst->udim2("v3", {{0, 1}, {0, 2}}).y.offset, 2);
}

TEST(InstanceProperties, HumanoidHealthIsClampedAndReportsDeath) {
    auto humanoid = make("Humanoid", "h");
    test::EventLog log;
    log.watch(humanoid);

    humanoid->set("Health", 150.0);  // clamped to 100, equal to the stored 100
    EXPECT_TRUE(log.take().empty());

    humanoid->set("Health", 80.0);
    // Empties the log of the events from the drop to 80, so that the next check sees only the
    // rise.
    log.take();
    // Clamped to 100, which now differs from the stored 80 and so counts as a change.
    // HealthChanged carries the stored 100, not the 150 asked for.
    humanoid->set("Health", 150.0);
    EXPECT_EQ(log.take(), (Lines{"h.Changed(Health)", "h.HealthChanged(100)"}));
    humanoid->set("Health", -5.0);
    EXPECT_EQ(log.take(), (Lines{"h.Changed(Health)", "h.HealthChanged(0)", "h.Died()"}));
    EXPECT_EQ(humanoid->number("Health", -1), 0);
    // Already 0, so this is an equal value and stores nothing. Death is reported on the change to
    // 0, not for each write of it.
    humanoid->set("Health", 0.0);
    EXPECT_TRUE(log.take().empty());
}

TEST(InstanceProperties, HumanoidMaxHealthPullsHealthDown) {
    auto humanoid = make("Humanoid", "h");
    humanoid->set("Health", 80.0);
    test::EventLog log;
    log.watch(humanoid);

    // Health goes from 80 to 50 along with its maximum. This is reported through HealthChanged
    // alone: no Changed(Health) fires, so a listener on Changed does not hear of it.
    humanoid->set("MaxHealth", 50.0);
    EXPECT_EQ(log.take(), (Lines{"h.Changed(MaxHealth)", "h.HealthChanged(50)"}));
    EXPECT_EQ(humanoid->number("Health", -1), 50);
    // The maximum has a floor of 1, so 0.5 is stored as 1 and Health follows from 50 to 1.
    humanoid->set("MaxHealth", 0.5);
    EXPECT_EQ(log.take(), (Lines{"h.Changed(MaxHealth)", "h.HealthChanged(1)"}));
    EXPECT_EQ(humanoid->number("MaxHealth", -1), 1);
    EXPECT_EQ(humanoid->number("Health", -1), 1);
    humanoid->set("MaxHealth", std::numeric_limits<double>::quiet_NaN());  // becomes 1: no change
    EXPECT_TRUE(log.take().empty());
}

TEST(InstanceProperties, HealthOnOtherClassesIsAPlainProperty) {
    auto part = make("Part", "p");
    test::EventLog log;
    log.watch(part);
    // The clamp belongs to the Humanoid class, not to the property name: a Part stores 150 and -5
    // as they are and fires no health events.
    part->set("Health", 150.0);
    part->set("Health", -5.0);
    EXPECT_EQ(log.take(), (Lines{"p.Changed(Health)", "p.Changed(Health)"}));
    EXPECT_EQ(part->number("Health", 0), -5);
}

// root has children A and B; A holds C, which holds an X; B holds an X.
TEST(InstanceQueries, RecursiveSearchFinishesEarlierSubtreesFirst) {
    auto root = make("Folder", "root");
    auto a = make("Folder", "A", root);
    auto b = make("Folder", "B", root);
    auto c = make("Folder", "C", a);
    auto deepX = make("Folder", "X", c);
    auto shallowX = make("Folder", "X", b);
    // The X under C lies deeper than the one under B but wins, because A's whole subtree is
    // searched before B's. This is not a breadth-first search.
    EXPECT_EQ(root->findFirstChild("X", true), deepX);
    EXPECT_EQ(root->findFirstChild("X", false), nullptr);
    EXPECT_EQ(root->findFirstChild("nothing", true), nullptr);
    auto directX = make("Folder", "X", root);
    // Though added last, the direct child is found first: a node's own children are all compared
    // before any of their subtrees is entered. The list of descendants differs here, since each
    // child is followed at once by its own subtree.
    EXPECT_EQ(root->findFirstChild("X", true), directX);
    EXPECT_EQ(namesOf(root->descendants()), (Lines{"A", "C", "X", "B", "X", "X"}));
    EXPECT_TRUE(make("Folder", "leaf")->descendants().empty());
}

TEST(InstanceQueries, ChildOfClassMatchesSubclasses) {
    auto frame = make("Frame", "f");
    make("Folder", "folder", frame);
    auto button = make("TextButton", "b", frame);
    EXPECT_EQ(frame->findFirstChildOfClass("GuiButton"), button);
    EXPECT_EQ(frame->findFirstChildOfClass("ImageButton"), nullptr);
}

TEST(InstanceQueries, DescendantWalksParentLinks) {
    auto root = make("Folder", "root");
    auto mid = make("Folder", "mid", root);
    auto leaf = make("Folder", "leaf", mid);
    EXPECT_TRUE(leaf->isDescendantOf(root));
    EXPECT_TRUE(leaf->isDescendantOf(mid));
    EXPECT_FALSE(leaf->isDescendantOf(leaf));
    EXPECT_FALSE(root->isDescendantOf(leaf));
    EXPECT_FALSE(leaf->isDescendantOf(nullptr));
    // This alone frees nothing, as root's children list still owns mid. The leaf outlives both
    // because the local pointer holds it, and a parent link does not keep a parent alive.
    mid.reset();
    root.reset();  // frees root and mid; leaf's parent link expires
    EXPECT_FALSE(leaf->isDescendantOf(make("Folder", "other")));
    EXPECT_EQ(leaf->parent(), nullptr);
}

TEST(InstanceClone, CopiesTheSubtreeButNoListenersOrParent) {
    auto holder = make("Folder", "holder");
    auto target = make("Folder", "target");
    auto model = make("Model", "m", holder);
    // The reference points outside the copied subtree, so the clone has to refer to the same
    // target and not to a copy of it.
    model->set("Ref", InstRef(target));
    model->setAttribute("team", std::string("red"));
    auto part = make("Part", "p1", model);
    part->set("Size", Vec3{9, 9, 9});
    make("Part", "p2", model);
    int calls = 0;
    model->Changed.connect([&](auto&) { ++calls; });
    test::EventLog log;
    log.watch(holder);

    auto copy = model->clone();
    // The copy is not put beside the original: the holder sees no new child.
    EXPECT_TRUE(log.take().empty());
    EXPECT_EQ(copy->parent(), nullptr);
    EXPECT_EQ(copy->name(), "m");
    EXPECT_EQ(copy->className(), "Model");
    EXPECT_TRUE(valuesEqual(copy->get("Ref"), InstRef(target)));
    EXPECT_EQ(std::get<std::string>(copy->attributes().at("team")), "red");
    ASSERT_EQ(namesOf(copy->children()), (Lines{"p1", "p2"}));
    EXPECT_NE(copy->children()[0], part);
    EXPECT_EQ(copy->children()[0]->parent(), copy);
    EXPECT_EQ(copy->children()[0]->vec3("Size", {}).x, 9);
    EXPECT_EQ(copy->children()[0]->properties().size(), part->properties().size());
    // Had the listener been copied along, this change would call it and raise the count.
    copy->set("X", 1.0);
    EXPECT_EQ(calls, 0);
}

TEST(DataModel, HasTheNineServicesInOrder) {
    DataModel game;
    EXPECT_EQ(game.root->className(), "DataModel");
    EXPECT_EQ(game.root->name(), "Game");
    const Lines services{"Workspace",     "Players",             "Lighting",      "ReplicatedStorage", "ServerStorage",
                         "ServerScriptService", "StarterPlayer", "StarterGui",    "StarterPack"};
    EXPECT_EQ(namesOf(game.root->children()), services);
    for (const auto& service : game.root->children()) EXPECT_EQ(service->className(), service->name());
    EXPECT_EQ(game.service("Lighting"), game.root->children()[2]);
    EXPECT_EQ(game.service("Workspace"), game.workspace);
    EXPECT_EQ(game.service("Players"), game.players);
    EXPECT_EQ(game.service("Nope"), nullptr);
    EXPECT_EQ(game.workspace->number("Gravity", 0), 196.2);
}

// What a reader that indexed a whole tree watches: every change of any
// children list anywhere grows the trees' revision, a stored property does
// not; freeing an instance grows the freed count, dropping one of several
// references does not.
TEST(InstanceTree, TreesRevisionAndFreedCountGrowWithWhatTheyWatch) {
    auto root = Instance::create("Folder", "root");
    auto middle = Instance::create("Folder", "middle");
    auto deep = Instance::create("Folder", "deep");
    middle->setParent(root);
    deep->setParent(middle);
    // The rows run in order and build on each other: the second moves the Frame that the first put
    // under deep, and the third destroys deep after that.
    const struct {
        const char* what;
        // The row that moves a child takes its own shared pointer first, since the move removes
        // the very list element it was read from.
        std::function<void()> change;
        bool grows;
    } changes[] = {
        {"a child added deep down", [&] { Instance::create("Frame", "")->setParent(deep); }, true},
        {"a child moved", [&] { std::shared_ptr<Instance>(deep->children()[0])->setParent(root); }, true},
        {"a subtree destroyed", [&] { deep->destroy(); }, true},
        {"a property stored", [&] { root->set("Name2", Value(std::string("x"))); }, false},
    };
    for (const auto& c : changes) {
        // The revision is shared by all trees in the process and depends on what ran earlier, so
        // only its growth across the change is compared, never a fixed number.
        const std::uint64_t before = Instance::treesRevision();
        c.change();
        EXPECT_EQ(Instance::treesRevision() > before, c.grows) << c.what;
    }
    auto held = Instance::create("Folder", "held");
    // Two owners of one instance: the first reset only drops a reference, the second frees it.
    auto copy = held;
    const std::uint64_t freed = Instance::freedCount();
    held.reset();
    EXPECT_EQ(Instance::freedCount(), freed);
    copy.reset();
    EXPECT_GT(Instance::freedCount(), freed);
}

}  // namespace
}  // namespace zan

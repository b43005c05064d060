// Listeners that drop, destroy, move or re-enter what is firing them, and
// trees too deep for recursion. Run these under the sanitizers too.
#include "core/instance.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/core/tree_helpers.h"

namespace zan {
namespace {

using Lines = std::vector<std::string>;

using test::make;

TEST(InstanceLifetime, SignalKeepsItsInstanceAliveWhileFiring) {
    auto holder = make("Folder", "f");
    std::weak_ptr<Instance> watch = holder;
    std::string seen;
    holder->Changed.connect([&](auto&) { holder.reset(); });  // drops the only owner
    // Connected second, so it runs after the only owner is gone. It sees "g" only if the firing
    // signal itself holds the instance.
    holder->Changed.connect([&](auto&) {
        auto inst = watch.lock();
        seen = inst ? inst->name() : "gone";
    });
    // A raw pointer adds no owner, so nothing in the test keeps the instance alive during the
    // call.
    Instance* raw = holder.get();
    raw->setName("g");
    EXPECT_EQ(seen, "g");
    EXPECT_TRUE(watch.expired());  // freed once the fire is over
}

TEST(InstanceLifetime, HumanoidStaysAliveThroughTheEventsAfterChanged) {
    auto holder = make("Humanoid", "h");
    Instance* raw = holder.get();
    test::EventLog log;
    log.watch(holder);
    holder->Changed.connect([&](auto&) { holder.reset(); });
    raw->set("Health", 0.0);
    // The holder is dropped during Changed, the first of three events. Keeping the instance alive
    // for one fire is therefore not enough: set() has to hold it until HealthChanged and Died have
    // fired too.
    EXPECT_EQ(log.take(), (Lines{"h.Changed(Health)", "h.HealthChanged(0)", "h.Died()"}));
}

TEST(InstanceLifetime, DirectFireOfAMemberSignalKeepsTheInstance) {
    auto holder = make("TextButton", "b");
    Instance* raw = holder.get();
    int later = 0;
    holder->MouseButton1Click.connect([&](auto&) { holder.reset(); });
    holder->MouseButton1Click.connect([&](auto&) { ++later; });
    // Fired straight on the member, with no Instance method around it that could hold the
    // instance. The second listener still has to run after the first has dropped the owner.
    raw->MouseButton1Click.fire({});
    EXPECT_EQ(later, 1);
}

TEST(InstanceLifetime, SetParentSurvivesListenersDroppingBothEnds) {
    auto oldParent = make("Folder", "old");
    auto newParent = make("Folder", "new");
    auto child = make("Folder", "c", oldParent);
    std::weak_ptr<Instance> watchChild = child, watchNew = newParent;
    // ChildRemoved fires once the old parent has let go of the child. After these resets neither
    // end has an owner outside the running setParent, which must still finish the move and fire
    // ChildAdded.
    oldParent->ChildRemoved.connect([&](auto&) {
        child.reset();
        newParent.reset();  // the caller's argument goes away mid-call
    });
    std::string added;
    newParent->ChildAdded.connect([&](const std::vector<Value>& args) { added = toString(args.at(0)); });
    Instance* raw = child.get();
    raw->setParent(newParent);
    EXPECT_EQ(added, "c");
    EXPECT_TRUE(watchNew.expired());  // nothing else owned the new parent and, through it, the child
    EXPECT_TRUE(watchChild.expired());
}

TEST(InstanceLifetime, DestroyOutlivesListenersDroppingTheLastOwner) {
    auto holder = make("Folder", "p");
    auto child = make("Folder", "c", holder);
    std::weak_ptr<Instance> watch = holder;
    test::EventLog log;
    log.watch(holder);
    log.watch(child);
    // From here on only the parent owns the child, so both lives depend on the holder that the
    // listener drops.
    child.reset();
    holder->Destroying.connect([&](auto&) { holder.reset(); });
    Instance* raw = holder.get();
    raw->destroy();
    // Destroying runs through the whole tree from the top down before anything is detached; only
    // then come ChildRemoved and the Changed of the child. All but the first event fire after the
    // last owner was dropped.
    EXPECT_EQ(log.take(), (Lines{"p.Destroying()", "c.Destroying()", "p.ChildRemoved(c)", "c.Changed(Parent)"}));
    EXPECT_TRUE(watch.expired());
}

TEST(InstanceLifetime, DestroyAgainFromDestroyingDoesNotRecurse) {
    auto parent = make("Folder", "p");
    auto child = make("Folder", "c", parent);
    int parentDestroying = 0, childDestroying = 0;
    parent->Destroying.connect([&](auto&) {
        ++parentDestroying;
        // A nested destroy() on an instance whose destruction is under way returns without firing
        // again, which is why both counters stay at 1.
        parent->destroy();
    });
    child->Destroying.connect([&](auto&) {
        ++childDestroying;
        parent->destroy();  // re-entry through a descendant
        child->destroy();
    });
    parent->destroy();
    EXPECT_EQ(parentDestroying, 1);
    EXPECT_EQ(childDestroying, 1);
    EXPECT_TRUE(parent->destroyed());
    EXPECT_TRUE(child->destroyed());
    EXPECT_TRUE(parent->children().empty());
}

TEST(InstanceLifetime, ListenersMayDestroyReparentAndRewireSiblingsDuringDestroy) {
    auto root = make("Folder", "root");
    auto elsewhere = make("Folder", "elsewhere");
    auto a = make("Folder", "a", root);
    auto b = make("Folder", "b", root);
    auto c = make("Folder", "c", root);
    auto d = make("Folder", "d", root);
    test::EventLog log;
    // The root is not watched, so its own Destroying and ChildRemoved do not appear in the
    // expected lines.
    for (const auto& inst : {a, b, c, d}) log.watch(inst);
    a->Destroying.connect([&](auto&) {
        b->destroy();               // destroyed ahead of its turn
        c->setParent(elsewhere);    // moved away: still destroyed, from the copied list
        // Connected before d has had its turn, so it does run. It comes after the listener of the
        // log, hence "late listener" follows "d.Destroying()".
        d->Destroying.connect([&](auto&) { log.lines.push_back("late listener"); });
    });
    // Grows the list of listeners while that same list is being fired, so the signal must cope
    // with connections made during a fire.
    root->ChildRemoved.connect([&](auto&) { root->ChildRemoved.connect([](auto&) {}); });
    root->destroy();
    // The listener on a does its work inside a's Destroying, so the events of b and the move of c
    // come before a is detached. The Changed(Parent) of c appears twice: once for the move to
    // elsewhere, once when its own turn takes it out of there.
    EXPECT_EQ(log.take(),
              (Lines{"a.Destroying()", "b.Destroying()", "b.Changed(Parent)", "c.Changed(Parent)", "a.Changed(Parent)",
                     "c.Destroying()", "c.Changed(Parent)", "d.Destroying()", "late listener", "d.Changed(Parent)"}));
    EXPECT_TRUE(elsewhere->children().empty());
    for (const auto& inst : {root, a, b, c, d}) EXPECT_TRUE(inst->destroyed());
}

TEST(InstanceLifetime, ThrowingListenerLeavesDestroyUndoneAndRepeatable) {
    auto parent = make("Folder", "p");
    auto child = make("Folder", "c", parent);
    bool fail = true;
    child->Destroying.connect([&](auto&) {
        // Thrown after the parent has fired its own Destroying but before anything is detached, so
        // the tree is still whole.
        if (fail) throw std::runtime_error("no");
    });
    EXPECT_THROW(parent->destroy(), std::runtime_error);
    EXPECT_FALSE(parent->destroyed());
    EXPECT_FALSE(child->destroyed());
    EXPECT_EQ(child->parent(), parent);
    fail = false;
    // Whatever marks a destroy as under way must be cleared when a listener throws; if it stayed
    // set, this second call would be taken for a re-entry and do nothing.
    parent->destroy();
    EXPECT_TRUE(parent->destroyed());
    EXPECT_TRUE(child->destroyed());
}

// A chain built leaf first, so each setParent has an unparented new parent.
std::shared_ptr<Instance> chain(int depth, std::weak_ptr<Instance>* deepest) {
    auto top = make("Folder", "n0");
    *deepest = top;
    for (int i = 1; i < depth; ++i) {
        auto above = make("Folder", "n" + std::to_string(i));
        // The new parent takes ownership of the chain so far before top moves up. Names count from
        // the bottom: "n0" is the deepest, and a depth of 3 returns "n2".
        top->setParent(above);
        top = above;
    }
    return top;
}

// Deep enough that one call frame per level could exhaust an ordinary thread stack.
constexpr int deep = 100000;

TEST(InstanceDeepTrees, ChainOfAHundredThousandIsSearchedAndDestroyedWithoutRecursion) {
    std::weak_ptr<Instance> deepest;
    auto top = chain(deep, &deepest);
    // The top itself is not among its descendants, which leaves 99999.
    EXPECT_EQ(top->descendants().size(), std::size_t(deep - 1));
    // "n0" sits at the very bottom, so the search has to pass through every level.
    EXPECT_EQ(top->findFirstChild("n0", true), deepest.lock());
    EXPECT_TRUE(deepest.lock()->isDescendantOf(top));

    int destroying = 0;
    // A strong reference on purpose: the leaf must outlive the taking apart of the tree so that
    // its state can be checked afterwards.
    const auto leaf = deepest.lock();
    leaf->Destroying.connect([&](auto&) { ++destroying; });
    top->destroy();
    EXPECT_EQ(destroying, 1);
    EXPECT_TRUE(leaf->destroyed());
    EXPECT_EQ(leaf->parent(), nullptr);  // every level was detached
    EXPECT_TRUE(top->children().empty());
}

TEST(InstanceDeepTrees, ChainOfAHundredThousandIsClonedAndReleasedWithoutRecursion) {
    std::weak_ptr<Instance> deepest;
    // The chain is a temporary with no other owner and goes away at the end of this statement,
    // which releases 100000 nested instances in one go.
    auto copy = chain(deep, &deepest)->clone();  // the original is released here
    EXPECT_TRUE(deepest.expired());
    std::weak_ptr<Instance> copiedLeaf = copy->findFirstChild("n0", true);
    ASSERT_FALSE(copiedLeaf.expired());
    EXPECT_EQ(copiedLeaf.lock()->parent()->name(), "n1");
    // Releases the copy without a destroy() first, so plain destruction also has to take the chain
    // apart without recursing.
    copy.reset();
    EXPECT_TRUE(copiedLeaf.expired());
}

TEST(InstanceWideTrees, ChildOrderHoldsThroughRemovalsAtEitherEnd) {
    auto parent = make("Folder", "p");
    std::vector<std::shared_ptr<Instance>> kids;
    for (int i = 0; i < 40; ++i) kids.push_back(make("Folder", std::to_string(i), parent));
    auto expectOrder = [&](std::vector<int> order) {
        std::vector<std::string> want;
        for (int i : order) want.push_back(std::to_string(i));
        std::vector<std::string> got;
        for (const auto& child : parent->children()) got.push_back(child->name());
        EXPECT_EQ(got, want);
    };
    std::vector<int> order;
    for (int i = 0; i < 40; ++i) order.push_back(i);
    // Each of these removes the child at the front, leaving 25 to 39 in order.
    for (int i = 0; i < 25; ++i) kids[i]->setParent(nullptr);  // from the front, past compaction
    order.erase(order.begin(), order.begin() + 25);
    expectOrder(order);
    // 39 is the last child and 30 lies in the middle. Child 0 then comes back at the end and not
    // in its old place, so the order is 25 to 29, 31 to 38, 0.
    kids[39]->setParent(nullptr);
    kids[30]->setParent(nullptr);
    kids[0]->setParent(parent);
    std::erase(order, 39);
    std::erase(order, 30);
    order.push_back(0);
    expectOrder(order);
    EXPECT_EQ(parent->findFirstChild("0", false), kids[0]);
    parent->destroy();
    EXPECT_TRUE(parent->children().empty());
    // Covers the children removed earlier as well as the 14 that destroy() detached.
    for (const auto& kid : kids) EXPECT_EQ(kid->parent(), nullptr);
}

}  // namespace
}  // namespace zan

// Hit testing over laid-out items: edges and clips, which objects are
// interactive, the hover list, and finding an object's item.
#include "gui/hit_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/gui/gui_tree.h"

namespace zan::gui {
namespace {

using test::node;

// Hit testing works on a flat list of items in drawing order, where a later item lies on top of an
// earlier one. These tests build such lists by hand, so no layout has to run and each rectangle
// and clip is known. hitTest() gives the topmost interactive instance under a point, hoverSet()
// gives the instances from the top down to that one, and findItem() goes from an instance back to
// its item.
Item itemAt(const std::shared_ptr<Instance>& inst, double x, double y, double w, double h) {
    Item item;
    item.inst = inst;
    item.x = x;
    item.y = y;
    item.w = w;
    item.h = h;
    return item;
}

std::vector<std::string> names(const std::vector<std::shared_ptr<Instance>>& instances) {
    std::vector<std::string> out;
    for (const auto& inst : instances) out.push_back(inst->name());
    return out;
}

// The item covers 10 <= x < 110 and 20 <= y < 70, so two items that share an edge never both claim
// a point on it. The button is interactive by class; a plain frame would never be hit.
TEST(HitTest, LeftAndTopEdgesBelongToTheItemRightAndBottomDoNot) {
    const std::vector<Item> items{itemAt(node("TextButton", "b", nullptr), 10, 20, 100, 50)};
    const struct {
        double x, y;
        bool hit;
    } cases[] = {
        {10, 20, true}, {109.999, 69.999, true}, {110, 30, false}, {50, 70, false}, {9.999, 30, false},
        {50, 19.999, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hitTest(items, c.x, c.y) != nullptr, c.hit) << c.x << ", " << c.y;
        // hoverSet must follow the same edge rule as hitTest, or an object could be hovered where
        // it cannot be clicked. With a single item the list has one entry or none.
        EXPECT_EQ(hoverSet(items, c.x, c.y).size(), c.hit ? 1u : 0u) << c.x << ", " << c.y;
    }
}

TEST(HitTest, ItemOutsideItsClipIsNotHitAndWhatLiesBeneathIs) {
    auto beneath = node("TextButton", "beneath", nullptr);
    auto scrolledOut = node("TextButton", "scrolledOut", nullptr);
    Item clippedItem = itemAt(scrolledOut, 0, 0, 100, 100);
    clippedItem.clipped = true;
    clippedItem.clipX = 0;
    clippedItem.clipY = 50;
    clippedItem.clipW = 100;
    clippedItem.clipH = 50;
    const std::vector<Item> items{itemAt(beneath, 0, 0, 100, 100), clippedItem};
    // The clip leaves only y from 50 to below 100. At y 10 the point is inside the upper item but
    // outside its clip, so the search goes on to the item beneath. y 50 is the clip's own top edge
    // and belongs to it, and y 100 is outside both items.
    EXPECT_EQ(hitTest(items, 10, 10), beneath);
    EXPECT_EQ(hitTest(items, 10, 50), scrolledOut);
    EXPECT_EQ(hitTest(items, 10, 100), nullptr);
    // The same clip is ignored while clipped is false.
    clippedItem.clipped = false;
    // The list is built anew because the earlier vector holds a copy of the item, made while
    // clipped was still true.
    EXPECT_EQ(hitTest(std::vector<Item>{itemAt(beneath, 0, 0, 100, 100), clippedItem}, 10, 10), scrolledOut);
}

TEST(HitTest, OnlyInteractiveObjectsBlockThePointer) {
    auto button = node("TextButton", "button", nullptr);
    auto cover = node("Frame", "cover", nullptr);
    const std::vector<Item> items{itemAt(button, 0, 0, 100, 100), itemAt(cover, 0, 0, 100, 100)};
    EXPECT_EQ(hitTest(items, 5, 5), button);
    // The items share the instance and Active is read when the hit test runs, so the same list
    // gives a new answer without another layout.
    cover->set("Active", true);
    EXPECT_EQ(hitTest(items, 5, 5), cover);
}

// At (10, 10) the walk from the last item takes second, passes over aside, takes first and stops
// at button, so under is not listed. At (60, 60) the 50 x 50 second no longer covers the point.
TEST(HitTest, HoverListHoldsPlainObjectsDownToTheTopmostInteractiveOne) {
    auto under = node("TextButton", "under", nullptr);
    auto button = node("ImageButton", "button", nullptr);
    auto first = node("Frame", "first", nullptr);
    auto aside = node("Frame", "aside", nullptr);
    auto second = node("TextLabel", "second", nullptr);
    const std::vector<Item> items{itemAt(under, 0, 0, 100, 100), itemAt(button, 0, 0, 100, 100),
                                  itemAt(first, 0, 0, 100, 100), itemAt(aside, 200, 0, 10, 10),
                                  itemAt(second, 0, 0, 50, 50)};
    EXPECT_EQ(names(hoverSet(items, 10, 10)), (std::vector<std::string>{"second", "first", "button"}));
    EXPECT_EQ(names(hoverSet(items, 60, 60)), (std::vector<std::string>{"first", "button"}));
    // Without an interactive object the list holds everything under the point.
    const std::vector<Item> plain{itemAt(first, 0, 0, 100, 100), itemAt(second, 0, 0, 50, 50)};
    EXPECT_EQ(names(hoverSet(plain, 10, 10)), (std::vector<std::string>{"second", "first"}));
    // The same point gives two hovered objects and still no hit, since neither of them is
    // interactive.
    EXPECT_EQ(hitTest(plain, 10, 10), nullptr);
}

// Four classes are interactive whatever Active says. Labels and frames become so only through
// Active.
TEST(HitTest, InteractiveByClassOrActive) {
    const struct {
        const char* className;
        bool active;
        bool interactive;
    } cases[] = {
        {"TextButton", false, true}, {"ImageButton", false, true}, {"TextBox", false, true},
        {"ScrollingFrame", false, true}, {"TextLabel", false, false}, {"ImageLabel", false, false},
        {"TextLabel", true, true}, {"ImageLabel", true, true}, {"Frame", false, false},
        {"Frame", true, true},
    };
    for (const auto& c : cases) {
        auto inst = node(c.className, "x", nullptr, {{"Active", c.active}});
        EXPECT_EQ(isInteractive(inst), c.interactive) << c.className << " Active " << c.active;
    }
    // A non-bool Active reads as false.
    EXPECT_FALSE(isInteractive(node("Frame", "x", nullptr, {{"Active", 1.0}})));
}

// The result points into the vector that was passed, so it is compared by address and is valid
// only while that vector keeps its elements in place. Of the two items for b the earlier one is
// returned; an unknown or a null instance gives null.
TEST(HitTest, FindItemReturnsTheFirstItemOfTheInstance) {
    auto a = node("Frame", "a", nullptr);
    auto b = node("Frame", "b", nullptr);
    const std::vector<Item> items{itemAt(a, 0, 0, 1, 1), itemAt(b, 5, 0, 1, 1), itemAt(b, 9, 0, 1, 1)};
    EXPECT_EQ(findItem(items, b), &items[1]);
    EXPECT_EQ(findItem(items, node("Frame", "c", nullptr)), nullptr);
    EXPECT_EQ(findItem(items, nullptr), nullptr);
}

}  // namespace
}  // namespace zan::gui

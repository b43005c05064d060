// The layout walk and the screen layout: which objects get items and in what
// order, re-anchoring and ScaleToScreen, clipping, scrolling canvases,
// decorations, the depth and item limits, write-back, and a tree changed by
// listeners while it is laid out.
#include "gui/layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "gui/gui_numbers.h"
#include "tests/gui/gui_tree.h"

namespace zan::gui {
namespace {

using test::Box;
using test::boxOf;
using test::clipOf;
using test::fraction;
using test::node;
using test::px;

// The tests build a tree under a PlayerGui, run layout() over it at some window size and check the
// flat list of items that comes back, parents before children. Layout works in two coordinate
// sets, the real window and a reference canvas of 1280 x 720, and fits top-level objects to the
// window by comparing them. The fourth argument turns on writing results back to the instances,
// which fires their Changed listeners; the fifth keeps ScaleToScreen from scaling. Tests that are
// not about fitting use a 1280 x 720 window, where both sets agree and coordinates can be read
// directly.
std::vector<std::string> names(const std::vector<Item>& items) {
    std::vector<std::string> out;
    for (const Item& item : items) out.push_back(item.inst->name());
    return out;
}

// A root with one screen GUI, made anew for each test or case. The members must stay in this
// order, because gui is parented to root while it is being initialised.
struct Screen {
    std::shared_ptr<Instance> root = node("PlayerGui", "PlayerGui", nullptr);
    std::shared_ptr<Instance> gui = node("ScreenGui", "screen", root);
};

// A null root gives an empty list. Each of the three containers holds a frame, so walking one by
// mistake would show up as an item: one GUI is nested in a folder, one is disabled and one is of
// another class.
TEST(ScreenLayout, OnlyEnabledScreenGuisDirectlyUnderTheRootAreLaidOut) {
    EXPECT_TRUE(layout(nullptr, 1280, 720, true, false).empty());

    auto root = node("PlayerGui", "PlayerGui", nullptr);
    auto folder = node("Folder", "folder", root);
    node("Frame", "inFolder", node("ScreenGui", "nested", folder));
    node("Frame", "disabled", node("ScreenGui", "off", root, {{"Enabled", false}}));
    node("Frame", "inSurface", node("SurfaceGui", "surface", root));
    EXPECT_TRUE(layout(root, 1280, 720, true, false).empty());
}

// The GUIs are laid out by rising DisplayOrder, so a higher one ends up later in the list and on
// top. The orders 5, 1, 5 and NaN as 0 give d, b, a, c, where a and c tie and keep their child
// order.
TEST(ScreenLayout, DisplayOrderSortsScreenGuisStably) {
    auto root = node("PlayerGui", "PlayerGui", nullptr);
    const std::pair<const char*, double> screens[] = {{"a", 5}, {"b", 1}, {"c", 5}, {"d", std::nan("")}};
    for (const auto& [name, order] : screens)
        node("Frame", name, node("ScreenGui", std::string(name) + "Gui", root, {{"DisplayOrder", order}}));
    // NaN sorts as 0.
    EXPECT_EQ(names(layout(root, 1280, 720, true, false)), (std::vector<std::string>{"d", "b", "a", "c"}));
}

// ZIndex orders siblings only. Under the screen that gives d (0), b and c (1, in child order), a
// (3), and each is followed at once by its whole subtree. So b2 with -1 comes before b1 but never
// before its parent b. Depth counts from 0 at the screen GUI's direct children.
TEST(ScreenLayout, ItemsArePreOrderWithSiblingsByZIndex) {
    Screen s;
    auto a = node("Frame", "a", s.gui, {{"ZIndex", 3.0}});
    node("Frame", "a1", a);
    auto b = node("Frame", "b", s.gui, {{"ZIndex", 1.0}});
    node("Frame", "b1", b, {{"ZIndex", 2.0}});
    node("Frame", "b2", b, {{"ZIndex", -1.0}});
    node("Frame", "c", s.gui, {{"ZIndex", 1.0}});
    node("Frame", "d", s.gui, {{"ZIndex", std::nan("")}});
    const auto items = layout(s.root, 1280, 720, true, false);
    EXPECT_EQ(names(items), (std::vector<std::string>{"d", "b", "b2", "b1", "c", "a", "a1"}));
    std::vector<int> depths;
    for (const Item& item : items) depths.push_back(item.depth);
    EXPECT_EQ(depths, (std::vector<int>{0, 0, 1, 1, 0, 0, 1}));
}

// Where the centre of the object lies on the 1280 x 720 reference decides the anchor, for each
// axis separately. A right-hand object keeps its margin: 1280 - 1260 = 20, so x = 1920 - 20 - 100
// = 1800. A middle one keeps its distance from the centre in pixels: 576 is 64 left of 640, so x =
// 960 - 64 - 50 = 846.
TEST(ScreenLayout, ReanchoringKeepsEdgesMarginsAndCentres) {
    const struct {
        const char* what;
        UDim2 position;
        Box expected;
    } cases[] = {
        {"left and top", px(20, 20), {20, 20, 100, 50}},
        {"right margin 20", px(1160, 20), {1800, 20, 100, 50}},
        {"centre", px(590, 335), {910, 515, 100, 50}},
        {"bottom margin 10", px(20, 660), {20, 1020, 100, 50}},
        // Centre x exactly at 45 % and at 55 % of 1280 stays a centre.
        {"centre at 576", px(526, 20), {846, 20, 100, 50}},
        {"centre at 704", px(654, 20), {974, 20, 100, 50}},
    };
    for (const auto& c : cases) {
        Screen s;
        node("Frame", "f", s.gui, {{"Size", px(100, 50)}, {"Position", c.position}});
        const auto items = layout(s.root, 1920, 1080, true, false);
        // Stops the case before items[0] is read from a list that might be empty.
        ASSERT_EQ(items.size(), 1u) << c.what;
        EXPECT_EQ(boxOf(items[0]), c.expected) << c.what;
    }
}

TEST(ScreenLayout, ReanchoringKeepsSizesOfTheWindowPass) {
    Screen s;
    node("Frame", "bar", s.gui, {{"Size", UDim2{{1, 0}, {0, 50}}}});
    // A right-anchored frame sized by the window: its width comes from the
    // window pass, its right margin from the reference pass.
    node("Frame", "half", s.gui, {{"Size", UDim2{{0.5, 0}, {0, 50}}}, {"Position", UDim2{{0.5, -10}, {0, 100}}}});
    // The bar's centre is at 640 on the reference, so it is centred with its window width: 960 -
    // 1920 / 2 = 0. The half frame ends at 630 + 640 = 1270 on the reference, a margin of 10, and
    // is 960 wide in the window, so x = 1920 - 10 - 960 = 950.
    const auto items = layout(s.root, 1920, 1080, true, false);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(boxOf(items[0]), (Box{0, 0, 1920, 50}));
    EXPECT_EQ(boxOf(items[1]), (Box{950, 100, 960, 50}));
}

// The top frame moves from 1160 to 1800, and its subtree moves by the same 640: inner goes from
// 1165 to 1805. The clip has to move along, or the children would be cut against the old place.
// The shift belongs to one top-level object, so next stays at 20.
TEST(ScreenLayout, DescendantsAndTheirClipMoveWithTheirTopLevelAncestor) {
    Screen s;
    auto top = node("Frame", "top", s.gui,
                    {{"Size", px(100, 50)}, {"Position", px(1160, 20)}, {"ClipsDescendants", true}});
    auto inner = node("Frame", "inner", top, {{"Size", px(10, 10)}, {"Position", px(5, 5)}});
    node("Frame", "leaf", inner, {{"Size", px(2, 2)}});
    node("Frame", "next", s.gui, {{"Size", px(100, 50)}, {"Position", px(20, 20)}});
    const auto items = layout(s.root, 1920, 1080, true, false);
    ASSERT_EQ(names(items), (std::vector<std::string>{"top", "inner", "leaf", "next"}));
    EXPECT_EQ(boxOf(items[1]), (Box{1805, 25, 10, 10}));
    EXPECT_EQ(clipOf(items[1]), (Box{1800, 20, 100, 50}));
    EXPECT_TRUE(items[1].clipped);
    EXPECT_EQ(boxOf(items[2]), (Box{1805, 25, 2, 2}));
    // inner does not clip, so leaf still has the top frame's rectangle as its clip.
    EXPECT_EQ(clipOf(items[2]), (Box{1800, 20, 100, 50}));
    EXPECT_EQ(boxOf(items[3]), (Box{20, 20, 100, 50}));
    // Scripts read the window-pass values, before the shift.
    EXPECT_EQ(std::get<Vec2>(top->get("AbsolutePosition")).x, 1160);
}

// The scale is the smaller of width / 1280 and height / 720. The position is then spread: its
// share of the free space on the reference becomes the same share of the free space in the window.
// For the bottom right case, 1080 / (1280 - 200) = 1, so x = 1 * (1920 - 300) = 1620. An object as
// wide as the reference has no free space to divide by and is centred: (1920 - 1280) / 2 = 320.
TEST(ScreenLayout, ScaleToScreenScalesAndSpreadsTopLevelObjects) {
    const struct {
        const char* what;
        double width, height;
        bool noScale;
        UDim2 size, position;
        Box expected;
        double scale;
    } cases[] = {
        {"full canvas", 1920, 1080, false, px(1280, 720), px(0, 0), {0, 0, 1920, 1080}, 1.5},
        {"bottom right", 1920, 1080, false, px(200, 100), px(1080, 620), {1620, 930, 300, 150}, 1.5},
        {"wide window touches the right edge", 1920, 720, false, px(200, 100), px(1080, 0), {1720, 0, 200, 100}, 1},
        {"middle", 1920, 1080, false, px(200, 100), px(540, 310), {810, 465, 300, 150}, 1.5},
        {"no scale spreads only", 1920, 1080, true, px(200, 100), px(1080, 620), {1720, 980, 200, 100}, 1},
        {"no free reference width centres", 1920, 1080, true, px(1280, 100), px(0, 0), {320, 0, 1280, 100}, 1},
    };
    for (const auto& c : cases) {
        Screen s;
        // Switches the GUI from re-anchoring to spreading. The position is then a share of free
        // space and no longer a margin.
        s.gui->set("ScaleToScreen", true);
        node("Frame", "f", s.gui, {{"Size", c.size}, {"Position", c.position}});
        const auto items = layout(s.root, c.width, c.height, true, c.noScale);
        ASSERT_EQ(items.size(), 1u) << c.what;
        EXPECT_EQ(boxOf(items[0]), c.expected) << c.what;
        EXPECT_EQ(items[0].scale, c.scale) << c.what;
    }
}

// Lengths that belong to the item itself must grow with it: at 1.5 the radius goes from 8 to 12,
// the stroke from 2 to 3, the canvas height from 400 to 600 and the scroll offset from 40 to 60.
// Otherwise the decorations and the scroll bar would not fit the enlarged box.
TEST(ScreenLayout, ScaleToScreenMapsDescendantsAndDecorationsRelativeToTheirTopLevelItem) {
    Screen s;
    s.gui->set("ScaleToScreen", true);
    auto top = node("ScrollingFrame", "top", s.gui,
                    {{"Size", px(200, 100)}, {"Position", px(1080, 620)}, {"CanvasSize", px(0, 400)},
                     {"CanvasPosition", Vec2{0, 40}}});
    node("UICorner", "corner", top, {{"CornerRadius", UDim{0, 8}}});
    node("UIStroke", "stroke", top, {{"Thickness", 2.0}});
    node("Frame", "child", top, {{"Size", px(20, 20)}, {"Position", px(10, 50)}});
    const auto items = layout(s.root, 1920, 1080, true, false);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(boxOf(items[0]), (Box{1620, 930, 300, 150}));
    EXPECT_EQ(items[0].cornerRadius, 12);
    EXPECT_EQ(items[0].strokeThickness, 3);
    // CanvasSize gives no width, so the canvas is as wide as the frame, 200, before it is scaled
    // to 300.
    EXPECT_EQ(items[0].canvasW, 300);
    EXPECT_EQ(items[0].canvasH, 600);
    EXPECT_EQ(items[0].canvasY, 60);
    // Reference (1090, 630) relative to the top (1080, 620) is (10, 10): x1.5.
    EXPECT_EQ(boxOf(items[1]), (Box{1635, 945, 30, 30}));
    EXPECT_EQ(clipOf(items[1]), (Box{1620, 930, 300, 150}));
    EXPECT_EQ(items[1].scale, 1.5);
    // Scripts read the reference-canvas values.
    EXPECT_EQ(std::get<Vec2>(top->get("AbsoluteSize")).x, 200);
}

// With no width there is nothing to fit to, and 0 / 1280 would be a scale of 0. So both modes give
// the plain result: the width is 0.5 * 0 + 10 = 10, x stays at 1160 without re-anchoring, and the
// scale is 1.
TEST(ScreenLayout, ZeroSizedWindowIsLaidOutOnceAtThatSize) {
    for (bool scaled : {false, true}) {
        Screen s;
        s.gui->set("ScaleToScreen", scaled);
        node("Frame", "f", s.gui, {{"Size", UDim2{{0.5, 10}, {0, 50}}}, {"Position", px(1160, 20)}});
        const auto items = layout(s.root, 0, 720, true, false);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(boxOf(items[0]), (Box{1160, 20, 10, 50}));
        EXPECT_EQ(items[0].scale, 1);
    }
}

// Thirty nested frames give items for depths 0 to 24 only. The limit bounds the recursion, and the
// deeper levels are left out without an error.
TEST(ScreenLayout, DepthStopsAtTwentyFive) {
    Screen s;
    auto parent = s.gui;
    for (int i = 0; i < 30; ++i) parent = node("Frame", "level" + std::to_string(i), parent);
    const auto items = layout(s.root, 1280, 720, true, false);
    ASSERT_EQ(items.size(), 25u);
    for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].depth, static_cast<int>(i));
}

// A folder ends the walk, so the frame inside it gets no item although it is a GUI object. An
// object fully outside its clip or without any area does get one, so whoever uses the items has to
// look at the clip and the size.
TEST(ScreenLayout, OnlyGuiObjectsAreWalkedAndOffscreenOrEmptyOnesStillGetItems) {
    Screen s;
    node("Frame", "hiddenByFolder", node("Folder", "folder", s.gui));
    auto clipper = node("Frame", "clipper", s.gui, {{"Size", px(100, 100)}, {"ClipsDescendants", true}});
    node("Frame", "outside", clipper, {{"Position", px(500, 500)}, {"Size", px(10, 10)}});
    node("Frame", "empty", s.gui, {{"Size", px(0, 0)}});
    const auto items = layout(s.root, 1280, 720, true, false);
    EXPECT_EQ(names(items), (std::vector<std::string>{"clipper", "outside", "empty"}));
}

// Frame k is item 2k and its child is item 2k + 1. Item 3999 is therefore the child of f1999, and
// item 4000 is f2000, whose own child is already cut.
TEST(ScreenLayout, ItemLimitStopsTheWalkInsideAContainerPastFourThousandItems) {
    Screen s;
    for (int i = 0; i < 5000; ++i) node("Frame", "", node("Frame", "f" + std::to_string(i), s.gui));
    const auto items = layout(s.root, 1280, 720, false, false);
    // Each frame comes with its child, until the 4001st item: the screen
    // GUI's own children stop there too.
    ASSERT_EQ(items.size(), 4001u);
    EXPECT_EQ(items[3999].depth, 1);
    EXPECT_EQ(items[4000].inst->name(), "f2000");
}

// A container of 20,000 children gives as many items as one of 4,001: the
// container's own and those of its first 4,001 children in child order,
// ZIndex ordering those, until the limit; a list layout after them all is
// still found and places them (100 pixels high each, the Frame's default).
TEST(ScreenLayout, AWideContainerGivesItsFirstChildrenUpToTheLimit) {
    Screen s;
    auto list = node("Frame", "list", s.gui);
    // The first ten children get the higher ZIndex, which puts them behind the others in the list.
    // The Position must have no effect, as the list layout places them.
    for (int i = 0; i < 20000; ++i)
        node("Frame", std::to_string(i), list, {{"ZIndex", i < 10 ? 2.0 : 1.0}, {"Position", px(0, i)}});
    node("UIListLayout", "last", list);
    const auto items = layout(s.root, 1280, 720, false, false);
    // The first 4,001 children are 0 to 4000. Sorted, 10 to 4000 come first and fill items 1 to
    // 3991, then 0 to 8 fill items 3992 to 4000. Child 9 was taken too, but the item limit cuts it
    // because the container uses up one place.
    ASSERT_EQ(items.size(), 4001u);
    EXPECT_EQ(items[0].inst->name(), "list");
    EXPECT_EQ(items[1].inst->name(), "10");
    EXPECT_EQ(items[3991].inst->name(), "4000");
    EXPECT_EQ(items[3992].inst->name(), "0");
    EXPECT_EQ(items[4000].inst->name(), "8");
    // The list runs in child order, not in ZIndex order: eight children of 100 lie above child 8,
    // so y is 800, although it is the last item.
    EXPECT_EQ(items[4000].y, 800);
}

// Children the layout never shows take no place among the 4,001 it takes:
// thousands of folders, scripts or hidden frames before a frame leave it
// shown, and as many folders before a screen GUI leave the GUI shown.
TEST(ScreenLayout, ChildrenNeverShownDoNotUseUpTheLimit) {
    const struct {
        const char* className;
        bool visible;
    } hiders[] = {{"Folder", true}, {"LocalScript", true}, {"Frame", false}, {"UICorner", true}};
    // Each kind comes 5,000 times, more than the 4,001 children a container may give. If such
    // children were counted before being filtered out, the frame after them would never be
    // reached.
    for (const auto& hider : hiders) {
        Screen s;
        auto box = node("Frame", "box", s.gui);
        for (int i = 0; i < 5000; ++i) node(hider.className, "", box, {{"Visible", hider.visible}});
        node("Frame", "shown", box, {{"Position", px(3, 4)}});
        const auto items = layout(s.root, 1280, 720, false, false);
        EXPECT_EQ(names(items), (std::vector<std::string>{"box", "shown"})) << hider.className;
    }
    // The same rule one level up: the folders under the root come before the screen GUI and must
    // not push it out.
    auto root = node("PlayerGui", "PlayerGui", nullptr);
    for (int i = 0; i < 5000; ++i) node("Folder", "", root);
    node("Frame", "onScreen", node("ScreenGui", "late", root));
    EXPECT_EQ(names(layout(root, 1280, 720, false, false)), (std::vector<std::string>{"onScreen"}));
}

// The limit cuts a later screen GUI short, and what it keeps is still
// re-anchored after its own reference rectangles.
TEST(ScreenLayout, ItemsCutByTheLimitInALaterScreenGuiAreStillReanchored) {
    auto root = node("PlayerGui", "PlayerGui", nullptr);
    auto first = node("ScreenGui", "first", root);
    // Uses up items 0 to 3998, so that of the second GUI only left and right still fit and centre
    // is cut. The limit runs across screen GUIs and is not counted anew for each.
    for (int i = 0; i < 3999; ++i) node("Frame", "", first, {{"Size", px(10, 10)}});
    auto second = node("ScreenGui", "second", root, {{"DisplayOrder", 1.0}});
    node("Frame", "left", second, {{"Position", px(20, 20)}, {"Size", px(100, 50)}});
    node("Frame", "right", second, {{"Position", px(1160, 20)}, {"Size", px(100, 50)}, {"ZIndex", 2.0}});
    node("Frame", "centre", second, {{"Position", px(590, 335)}, {"Size", px(100, 50)}, {"ZIndex", 3.0}});
    const auto items = layout(root, 1920, 1080, true, false);
    ASSERT_EQ(items.size(), 4001u);
    EXPECT_EQ(items[3999].inst->name(), "left");
    EXPECT_EQ(boxOf(items[3999]), (Box{20, 20, 100, 50}));
    EXPECT_EQ(items[4000].inst->name(), "right");
    // The margin of 20 is kept at 1920 - 20 - 100 = 1800. Pairing an item with another object's
    // reference rectangle would put it elsewhere.
    EXPECT_EQ(boxOf(items[4000]), (Box{1800, 20, 100, 50}));
}

// No CanvasSize is set, so the content decides: a reaches 400 + 100 = 500 below the top of the
// padded content. The frame shows 200 of that, so the offset 400 is held at 500 - 200 = 300, and
// the offset -5 at 0.
TEST(ScreenLayout, ScrollingFrameCanvasComesFromContentAndClampsThePosition) {
    Screen s;
    auto frame = node("ScrollingFrame", "scroll", s.gui,
                      {{"Size", px(100, 200)}, {"Position", px(10, 20)}, {"CanvasPosition", Vec2{-5, 400}}});
    node("UIPadding", "pad", frame, {{"PaddingTop", UDim{0, 15}}});
    node("Frame", "a", frame, {{"Size", px(50, 100)}, {"Position", px(0, 400)}});
    node("Frame", "b", frame, {{"Size", px(40, 20)}});
    const auto items = layout(s.root, 1280, 720, true, false);
    ASSERT_EQ(names(items), (std::vector<std::string>{"scroll", "a", "b"}));
    const Item& scroll = items[0];
    EXPECT_TRUE(scroll.isScroll);
    EXPECT_EQ((Box{scroll.canvasX, scroll.canvasY, scroll.canvasW, scroll.canvasH}), (Box{0, 300, 100, 500}));
    // The held value is also written to the property, so scripts read the offset that was really
    // used.
    EXPECT_EQ(std::get<Vec2>(frame->get("CanvasPosition")).y, 300);
    EXPECT_EQ(std::get<Vec2>(frame->get("CanvasPosition")).x, 0);
    // Frame top 20, padding 15, position 400, less the scroll of 300, gives y 135. For b the same
    // sum without the position gives -265, above the frame, and it still has its item.
    EXPECT_EQ(boxOf(items[1]), (Box{10, 135, 50, 100}));
    EXPECT_EQ(boxOf(items[2]), (Box{10, -265, 40, 20}));
    for (int i : {1, 2}) {
        EXPECT_TRUE(items[i].clipped);
        EXPECT_EQ(clipOf(items[i]), (Box{10, 20, 100, 200}));
    }
}

// An axis given as 0 is measured from the content, and no axis gets smaller than the frame. The
// scroll offset is held after that: a width of 120 over a frame of 100 leaves 20 of the wanted 50,
// and a height of 200 over 200 leaves 0 of the wanted 60.
TEST(ScreenLayout, CanvasSizeDecidesEachAxisOnItsOwn) {
    const struct {
        const char* what;
        UDim2 canvasSize;
        Box expected;  // canvasX, canvasY, canvasW, canvasH
    } cases[] = {
        {"smaller than the frame", px(0, 100), {20, 0, 120, 200}},
        {"larger than the frame", UDim2{{2, 0}, {0, 600}}, {50, 60, 200, 600}},
        {"zero width measures the content", px(0, 600), {20, 60, 120, 600}},
        {"NaN counts as 0", UDim2{{std::nan(""), 0}, {0, 0}}, {20, 0, 120, 200}},
    };
    for (const auto& c : cases) {
        Screen s;
        auto frame = node("ScrollingFrame", "scroll", s.gui,
                          {{"Size", px(100, 200)}, {"CanvasSize", c.canvasSize}, {"CanvasPosition", Vec2{50, 60}}});
        node("Frame", "wide", frame, {{"Size", px(120, 10)}});
        const auto items = layout(s.root, 1280, 720, false, false);
        const Item& scroll = items.at(0);
        EXPECT_EQ((Box{scroll.canvasX, scroll.canvasY, scroll.canvasW, scroll.canvasH}), c.expected) << c.what;
    }
}

// An item carries the clip of its ancestors, not its own. So outer is not clipped although it
// clips, and passing, which lies at 50 and is 300 wide, is cut by outer's 100 x 100.
TEST(ScreenLayout, ClipsIntersectAndPassThroughNonClippingFrames) {
    Screen s;
    auto outer = node("Frame", "outer", s.gui, {{"Size", px(100, 100)}, {"ClipsDescendants", true}});
    auto passing = node("Frame", "passing", outer, {{"Size", px(300, 300)}, {"Position", px(50, 50)}});
    auto scroll = node("ScrollingFrame", "scroll", passing, {{"Size", px(100, 100)}, {"ClipsDescendants", false}});
    node("Frame", "leaf", scroll);
    const auto items = layout(s.root, 1280, 720, true, false);
    ASSERT_EQ(names(items), (std::vector<std::string>{"outer", "passing", "scroll", "leaf"}));
    EXPECT_FALSE(items[0].clipped);
    EXPECT_EQ(clipOf(items[1]), (Box{0, 0, 100, 100}));
    // The frame that does not clip hands its own clip on unchanged.
    EXPECT_EQ(clipOf(items[2]), (Box{0, 0, 100, 100}));
    // The scrolling frame clips anyway: its rectangle (50, 50, 100, 100) cut by the outer clip.
    EXPECT_TRUE(items[3].clipped);
    // The scrolling frame reaches from 50 to 150 and outer ends at 100, so the common part is 50
    // wide and 50 high. ClipsDescendants is false on it and makes no difference.
    EXPECT_EQ(clipOf(items[3]), (Box{50, 50, 50, 50}));
}

TEST(ScreenLayout, CornerRadiusAndStrokeAreClamped) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        UDim radius;
        double thickness, transparency;
        double expectedRadius, expectedThickness, expectedOpacity;
    } cases[] = {
        {"half of the shorter side", UDim{0.5, 0}, 1, 0, 20, 1, 1},
        {"offset beyond half", UDim{0, 100}, -2, 1.5, 20, 0, 0},
        {"negative radius", UDim{0, -3}, 3, -1, 0, 3, 1},
        {"partly transparent", UDim{0.1, 1}, 2, 0.25, 5, 2, 0.75},
        {"NaN", UDim{std::nan(""), 4}, std::nan(""), std::nan(""), 4, 0, 1},
        // Infinities are the largest and smallest lengths, not 0: the clamps apply.
        {"infinite", UDim{0, kInf}, kInf, kInf, 20, kMaxLength, 0},
        {"minus infinite", UDim{-kInf, 0}, -kInf, -kInf, 0, 0, 1},
        {"infinite scale", UDim{kInf, 0}, 5, 0, 20, 5, 1},
    };
    for (const auto& c : cases) {
        Screen s;
        auto frame = node("Frame", "f", s.gui, {{"Size", px(100, 40)}});
        node("UICorner", "corner", frame, {{"CornerRadius", c.radius}});
        node("UIStroke", "stroke", frame,
             {{"Thickness", c.thickness}, {"Transparency", c.transparency}, {"Color", Color3{1, 0.5, 0}}});
        const auto items = layout(s.root, 1280, 720, false, false);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].cornerRadius, c.expectedRadius) << c.what;
        EXPECT_EQ(items[0].strokeThickness, c.expectedThickness) << c.what;
        EXPECT_EQ(items[0].strokeOpacity, c.expectedOpacity) << c.what;
        EXPECT_EQ(items[0].strokeColor.g, 0.5) << c.what;
    }

    // Without decoration objects all three values are 0. The opacity separates this from a stroke
    // that exists with thickness 0, which above has opacity 1.
    Screen plain;
    node("Frame", "f", plain.gui);
    const auto items = layout(plain.root, 1280, 720, false, false);
    EXPECT_EQ(items.at(0).cornerRadius, 0);
    EXPECT_EQ(items.at(0).strokeThickness, 0);
    EXPECT_EQ(items.at(0).strokeOpacity, 0);
}

TEST(ScreenLayout, WriteBackStoresWindowValuesAndFiresChangedOnlyForChanges) {
    Screen s;
    auto frame = node("Frame", "f", s.gui, {{"Size", px(100, 50)}, {"Position", px(30, 40)}});
    auto scroll = node("ScrollingFrame", "scroll", s.gui, {{"CanvasPosition", Vec2{0, 999}}});
    std::vector<std::string> changed;
    // Each listener copies the instance's name, since the loop variable is gone when it runs. The
    // list itself is captured by reference and lives as long as the test.
    for (const auto& inst : {frame, scroll})
        inst->Changed.connect([&changed, name = inst->name()](const std::vector<Value>& args) {
            changed.push_back(name + "." + std::get<std::string>(args.at(0)));
        });

    // With write-back off the layout changes no instance: nothing fires, and even the offset 999,
    // which is far out of range, stays in the property.
    layout(s.root, 1280, 720, false, false);
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(std::get<Vec2>(scroll->get("CanvasPosition")).y, 999);

    layout(s.root, 1280, 720, true, false);
    // The order is part of the check: objects in walk order, and position before size before
    // canvas offset. The scrolling frame lies at (0, 0), which its property already held, so it
    // has no AbsolutePosition entry. Its empty canvas leaves nothing to scroll, so 999 becomes 0.
    EXPECT_EQ(changed, (std::vector<std::string>{"f.AbsolutePosition", "f.AbsoluteSize", "scroll.AbsoluteSize",
                                                 "scroll.CanvasPosition"}));
    EXPECT_EQ(std::get<Vec2>(frame->get("AbsolutePosition")).x, 30);
    EXPECT_EQ(std::get<Vec2>(frame->get("AbsoluteSize")).y, 50);
    EXPECT_EQ(std::get<Vec2>(scroll->get("CanvasPosition")).y, 0);

    // A second layout finds each value already stored and must stay silent, or listeners would run
    // on every frame.
    changed.clear();
    layout(s.root, 1280, 720, true, false);
    EXPECT_TRUE(changed.empty());
}

TEST(ScreenLayout, ListenersMayTearTheTreeDownDuringWriteBack) {
    // Every reference but the tree's own is dropped before the layout, so
    // only what the layout holds keeps the instances alive.
    auto root = node("PlayerGui", "PlayerGui", nullptr);
    // Weak, so that it can tell whether the instance lives without keeping it alive itself.
    std::weak_ptr<Instance> watched;
    {
        auto screen = node("ScreenGui", "screen", root);
        auto first = node("ScrollingFrame", "first", screen, {{"Size", px(100, 100)}});
        auto inner = node("Frame", "inner", first, {{"Size", px(10, 10)}});
        node("Frame", "deep", inner);
        node("Frame", "second", screen);
        node("Frame", "third", screen);
        // A raw pointer, because a shared one inside the listener would make the tree own its own
        // root through inner. It stays valid since the test holds root throughout.
        auto* rootRaw = root.get();
        inner->Changed.connect([rootRaw](const std::vector<Value>&) {
            // Destroys every screen GUI, the frames being laid out among them.
            auto children = std::vector(rootRaw->children().begin(), rootRaw->children().end());
            // Walks a copy of the child list, because destroying a child takes it out of the list
            // of its parent.
            for (const auto& child : children) child->destroy();
        });
        watched = first;
    }
    const auto items = layout(root, 1280, 720, true, false);
    EXPECT_TRUE(root->children().empty());
    // The walk finished over what it held: every object it had reached got
    // its item, and the items keep their instances alive.
    EXPECT_EQ(names(items), (std::vector<std::string>{"first", "inner", "second", "third"}));
    EXPECT_FALSE(watched.expired());
    EXPECT_TRUE(items[0].inst->destroyed());
}

// Every field of every item, for comparing whole layouts.
std::vector<std::vector<double>> fieldsOf(const std::vector<Item>& items) {
    // Each item becomes a row of doubles, so two layouts can be compared with one ==. The instance
    // address comes first, so a row matches only for the same object. A NaN in a field would make
    // a layout differ from itself.
    std::vector<std::vector<double>> out;
    for (const Item& i : items)
        out.push_back({static_cast<double>(reinterpret_cast<std::uintptr_t>(i.inst.get())), i.x, i.y, i.w, i.h,
                       i.clipX, i.clipY, i.clipW, i.clipH, double(i.clipped), i.cornerRadius, i.strokeThickness,
                       i.strokeOpacity, i.strokeColor.r, double(i.isScroll), i.canvasW, i.canvasH, i.canvasX,
                       i.canvasY, i.scale, double(i.depth)});
    return out;
}

TEST(ScreenLayout, LaterFramesWithoutChangesGiveTheSameItems) {
    // The first layout writes every value back (so listeners may run and
    // the reference walk is made in full); later ones change nothing. One
    // screen GUI that does not come first passes the item limit.
    auto root = node("PlayerGui", "PlayerGui", nullptr);
    for (int g = 0; g < 3; ++g) {
        // The display orders fall as g rises, so the GUI made last is laid out first and the large
        // one, g = 1, comes second.
        auto screen = node("ScreenGui", "screen", root, {{"DisplayOrder", double(2 - g)}});
        for (int i = 0; i < 6; ++i) {
            auto top = node(i % 2 ? "ScrollingFrame" : "Frame", "top", screen,
                            {{"Size", UDim2{{0.1, 20}, {0, 80}}}, {"Position", UDim2{{0.18 * i, 0}, {0.2 * g, 30}}},
                             {"ZIndex", double(i % 3)}, {"ClipsDescendants", true}, {"CanvasPosition", Vec2{0, 25}}});
            node("UIListLayout", "list", top, {{"Padding", UDim{0, 3}}});
            // The comparison counts as 0 or 1, so one container gets 4 + 2100 = 2104 cells, each
            // with a button inside. That makes 4,208 items and passes the limit within this GUI.
            for (int k = 0; k < 4 + 2100 * (g == 1 && i == 0); ++k)
                node("TextButton", "row", node("Frame", "cell", top, {{"Size", UDim2{{1, 0}, {0, 30}}}}));
        }
    }
    // The change of size makes the first layout at each width a changing one again. The two that
    // follow, one with and one without write-back, must match it field by field.
    for (const auto& [width, height] : {std::pair{1920.0, 1080.0}, std::pair{1000.0, 900.0}}) {
        const auto first = layout(root, width, height, true, false);
        EXPECT_EQ(fieldsOf(layout(root, width, height, true, false)), fieldsOf(first)) << width;
        EXPECT_EQ(fieldsOf(layout(root, width, height, false, false)), fieldsOf(first)) << width;
    }
}

// The layout keeps what it read of each object with the object; whatever
// changes between two frames is seen by the second.
TEST(ScreenLayout, ChangesBetweenFramesAreSeenByTheNextLayout) {
    // One change to the pair a and b, and what the next layout must then give: the item names in
    // order, a's rectangle, whether a's child is clipped, and both corner radii.
    struct Case {
        const char* change;
        std::function<void(const std::shared_ptr<Instance>& a, const std::shared_ptr<Instance>& b)> apply;
        std::vector<std::string> names;
        Box a;
        bool childClipped;
        double aCorner, bCorner;
    };
    using Ptr = const std::shared_ptr<Instance>&;
    const Case cases[] = {
        {"nothing", [](Ptr, Ptr) {}, {"a", "child", "b"}, {10, 10, 100, 50}, false, 0, 3},
        {"Size", [](Ptr a, Ptr) { a->set("Size", px(60, 40)); }, {"a", "child", "b"}, {10, 10, 60, 40}, false, 0, 3},
        {"Position", [](Ptr a, Ptr) { a->set("Position", px(30, 20)); }, {"a", "child", "b"}, {30, 20, 100, 50}, false,
         0, 3},
        {"AnchorPoint", [](Ptr a, Ptr) { a->set("AnchorPoint", Vec2{0.1, 0.2}); }, {"a", "child", "b"},
         {0, 0, 100, 50}, false, 0, 3},
        {"Visible", [](Ptr a, Ptr) { a->set("Visible", false); }, {"b"}, {}, false, 0, 3},
        {"ZIndex", [](Ptr a, Ptr) { a->set("ZIndex", 5.0); }, {"b", "a", "child"}, {10, 10, 100, 50}, false, 0, 3},
        {"ClipsDescendants", [](Ptr a, Ptr) { a->set("ClipsDescendants", true); }, {"a", "child", "b"},
         {10, 10, 100, 50}, true, 0, 3},
        {"a UICorner added", [](Ptr a, Ptr) { node("UICorner", "corner", a, {{"CornerRadius", UDim{0, 4}}}); },
         {"a", "child", "b"}, {10, 10, 100, 50}, false, 4, 3},
        {"the UICorner's radius", [](Ptr, Ptr b) { b->findFirstChild("corner", false)->set("CornerRadius", UDim{0, 7}); },
         {"a", "child", "b"}, {10, 10, 100, 50}, false, 0, 7},
        {"the UICorner removed", [](Ptr, Ptr b) { b->findFirstChild("corner", false)->destroy(); },
         {"a", "child", "b"}, {10, 10, 100, 50}, false, 0, 0},
        {"AbsolutePosition written by a script", [](Ptr a, Ptr) { a->set("AbsolutePosition", std::string("x")); },
         {"a", "child", "b"}, {10, 10, 100, 50}, false, 0, 3},
    };
    // Each case starts from a new tree, so no change carries over to the next one.
    for (const Case& c : cases) {
        Screen s;
        auto a = node("Frame", "a", s.gui, {{"Size", px(100, 50)}, {"Position", px(10, 10)}});
        node("Frame", "child", a, {{"Size", px(5, 5)}});
        auto b = node("Frame", "b", s.gui, {{"ZIndex", 2.0}});
        node("UICorner", "corner", b, {{"CornerRadius", UDim{0, 3}}});
        // Fills what the layout keeps with each object. Without this first run there would be
        // nothing out of date, and the change below would prove nothing.
        layout(s.root, 1280, 720, true, false);
        c.apply(a, b);
        const auto items = layout(s.root, 1280, 720, true, false);
        ASSERT_EQ(names(items), c.names) << c.change;
        // Checks only the objects that have an item. When a is made invisible only b remains, and
        // the expected rectangle of a is not used.
        for (const Item& item : items) {
            if (item.inst == a) {
                EXPECT_EQ(boxOf(item), c.a) << c.change;
                EXPECT_EQ(item.cornerRadius, c.aCorner) << c.change;
                // Also covers the script that stored a string in this property: the layout has to
                // write the vector again although the object did not move, otherwise std::get
                // throws here. In the AnchorPoint case 10 - 0.1 * 100 gives x 0.
                EXPECT_EQ(std::get<Vec2>(a->get("AbsolutePosition")).x, c.a.x) << c.change;
            }
            if (item.inst->name() == "child") {
                EXPECT_EQ(item.clipped, c.childClipped) << c.change;
            }
            if (item.inst == b) {
                EXPECT_EQ(item.cornerRadius, c.bCorner) << c.change;
            }
        }
    }
}

// The window pass lists left, child and right, but the write-back of right hides child before the
// reference pass runs. The two passes then see different trees, and an item must not be fitted
// with the reference rectangle of some other object.
TEST(ScreenLayout, TreeChangedDuringTheWindowPassIsPairedAsTheReferencePassFindsIt) {
    Screen s;
    auto left = node("Frame", "left", s.gui, {{"Size", px(100, 50)}, {"Position", px(20, 20)}});
    auto child = node("Frame", "child", left);
    auto right = node("Frame", "right", s.gui, {{"Size", px(100, 50)}, {"Position", px(1160, 20)}});
    // Hides an object the window pass has already walked: the reference
    // pass then gives one item fewer and the right frame finds no partner.
    right->Changed.connect([child](const std::vector<Value>&) { child->set("Visible", false); });
    auto items = layout(s.root, 1920, 1080, true, false);
    ASSERT_EQ(names(items), (std::vector<std::string>{"left", "child", "right"}));
    // Without a partner the right frame keeps its window-pass x of 1160 for this one frame.
    EXPECT_EQ(items[2].x, 1160);
    // Nothing changes in the next frame: the right frame is re-anchored.
    items = layout(s.root, 1920, 1080, true, false);
    // Now both passes see left and right only, and the margin of 20 gives 1920 - 20 - 100 = 1800.
    // The written values are the same as before, so the listener does not run again.
    ASSERT_EQ(names(items), (std::vector<std::string>{"left", "right"}));
    EXPECT_EQ(items[1].x, 1800);
}

// Sizes and positions are held to finite lengths at each level. The child multiplies its parent's
// already huge size by 1e300, which would overflow to infinity if only the inputs were checked.
// Only finiteness is tested, not the values.
TEST(ScreenLayout, InsaneNumbersGiveFiniteItems) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    Screen s;
    auto frame = node("Frame", "f", s.gui,
                      {{"Size", UDim2{{kInf, 1e308}, {std::nan(""), 5}}}, {"Position", UDim2{{0, -kInf}, {1e300, 1}}},
                       {"AnchorPoint", Vec2{1e300, std::nan("")}}});
    node("Frame", "child", frame, {{"Size", UDim2{{1e300, 0}, {1e300, 0}}}});
    // Runs both ways of fitting to the window: re-anchoring adds and subtracts margins, while
    // scaling multiplies and divides by the free space, where an infinity could turn into NaN.
    for (bool scaled : {false, true}) {
        s.gui->set("ScaleToScreen", scaled);
        for (const Item& item : layout(s.root, 1920, 1080, true, false))
            for (double v : {item.x, item.y, item.w, item.h, item.clipX, item.clipY, item.clipW, item.clipH})
                EXPECT_TRUE(std::isfinite(v)) << item.inst->name() << " scaled " << scaled;
    }
}

}  // namespace
}  // namespace zan::gui

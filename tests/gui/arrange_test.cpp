// Child arrangement: padding, which children take part, list and grid
// placement with their orders and alignments, free placement, sizes with
// their constraints, scroll offsets, and numbers that are not sane.
#include "gui/arrange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gui/gui_numbers.h"
#include "tests/gui/gui_tree.h"

namespace zan::gui {
namespace {

using test::Box;
using test::fraction;
using test::node;
using test::px;

// Each test builds a small instance tree with node(), hands the container and a rectangle to
// arrange(), and compares the returned placements with rectangles worked out by hand. Two tests
// call sizeOf() and alignFactor() directly, since arrange() results depend on such sizes and
// factors. The helpers flatten a result into plain lists in the order of its placed children, so a
// comparison checks order as well as geometry. Box compares doubles exactly, which is why the
// inputs are chosen to give results without rounding, and one grid test compares positions by
// order instead.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<Box> boxes(const Arranged& arranged) {
    std::vector<Box> out;
    for (const Placed& p : arranged.placed) out.push_back({p.x, p.y, p.w, p.h});
    return out;
}

std::vector<std::string> names(const Arranged& arranged) {
    std::vector<std::string> out;
    for (const Placed& p : arranged.placed) out.push_back(p.inst->name());
    return out;
}

// Turns the content rectangle into a Box because Box has the equality and stream output that
// EXPECT_EQ uses to compare and print it.
Box boxOf(Rect r) { return {r.x, r.y, r.w, r.h}; }

// Scales are taken against the container's own side. The right padding is 0.1 * 200 = 20, so the
// width is 200 - 10 - 20 = 170; the bottom is 0.5 * 100 = 50, so the height is 100 - 5 - 50 = 45.
// The origin moves by the left and top paddings only.
TEST(ChildArrangement, ContainerWithoutKeptChildrenGivesThePaddedContent) {
    auto frame = node("Frame", "f", nullptr);
    node("UIPadding", "pad", frame,
         {{"PaddingLeft", UDim{0, 10}}, {"PaddingRight", UDim{0.1, 0}}, {"PaddingTop", UDim{0, 5}},
          {"PaddingBottom", UDim{0.5, 0}}});
    // An invisible child is not kept, so the frame counts as having nothing to place while its
    // content rectangle is still worked out.
    node("Frame", "hidden", frame, {{"Visible", false}});
    const Arranged arranged = arrange(frame, Rect{100, 50, 200, 100}, 0, 0);
    EXPECT_TRUE(arranged.placed.empty());
    EXPECT_EQ(boxOf(arranged.content), (Box{110, 55, 170, 45}));
}

// The width would be 200 - 150 - 100 = -50 and is held at 0, while x still moves by the full left
// padding to 150.
TEST(ChildArrangement, PaddingWiderThanTheContainerLeavesZeroWidth) {
    auto frame = node("Frame", "f", nullptr);
    node("UIPadding", "pad", frame, {{"PaddingLeft", UDim{0, 150}}, {"PaddingRight", UDim{0, 100}},
                                     {"PaddingTop", UDim{0, -10}}});
    const Arranged arranged = arrange(frame, Rect{0, 0, 200, 100}, 0, 0);
    // A negative padding is taken as it is: the content grows.
    EXPECT_EQ(boxOf(arranged.content), (Box{150, -10, 0, 110}));
}

// NaN counts as 0; an infinity as the largest or smallest length, so an
// infinite padding leaves no room and a minus infinite one grows the content.
TEST(ChildArrangement, PaddingsThatAreNotFiniteAreHeldToLengths) {
    auto frame = node("Frame", "f", nullptr);
    node("UIPadding", "pad", frame,
         {{"PaddingLeft", UDim{kNaN, 10}}, {"PaddingRight", UDim{0, kInf}}, {"PaddingTop", UDim{-kInf, 0}},
          {"PaddingBottom", UDim{0, kNaN}}});
    // Left: the NaN scale drops out and the offset 10 remains. Right: the held infinity exceeds
    // the 190 left over, so the width is 0. Top: the smallest length moves y up to -kMaxLength and
    // adds as much to the height of 100.
    EXPECT_EQ(boxOf(arrange(frame, Rect{0, 0, 200, 100}, 0, 0).content), (Box{10, -kMaxLength, 0, kMaxLength + 100}));
}

// Bottom alignment makes a wrongly counted child visible in the coordinates: a and b are 20 + 30 =
// 50 high and start at 100 - 50 = 50. Counting the hidden frame's 500 as well would start the run
// at -450.
TEST(ChildArrangement, OnlyVisibleGuiObjectsArePlacedAndCounted) {
    auto frame = node("Frame", "f", nullptr);
    node("UIListLayout", "list", frame, {{"VerticalAlignment", std::string("Bottom")}});
    node("TextLabel", "a", frame, {{"Size", px(10, 20)}});
    node("LocalScript", "script", frame);
    node("UICorner", "corner", frame);
    node("Frame", "hidden", frame, {{"Visible", false}, {"Size", px(10, 500)}});
    node("Folder", "folder", frame);
    node("ImageButton", "b", frame, {{"Size", px(10, 30)}});
    const Arranged arranged = arrange(frame, Rect{0, 0, 100, 100}, 0, 0);
    EXPECT_EQ(names(arranged), (std::vector<std::string>{"a", "b"}));
    // Aligned to the bottom, the run is 50 long: the hidden frame does not count.
    EXPECT_EQ(boxes(arranged), (std::vector<Box>{{0, 50, 10, 20}, {0, 70, 10, 30}}));
}

// The run is 20 + 30 + 40 plus two gaps of 5, so 100. Centred in a height of 200 from y 20 it
// starts at 20 + 50 = 70, then 70 + 20 + 5 = 95 and 95 + 30 + 5 = 130. Right alignment puts each
// 40-wide child at 10 + (100 - 40) = 70.
TEST(ChildArrangement, VerticalListCentredWithPadding) {
    auto frame = node("Frame", "f", nullptr);
    node("UIListLayout", "list", frame,
         {{"Padding", UDim{0, 5}}, {"VerticalAlignment", std::string("Center")},
          {"HorizontalAlignment", std::string("Right")}});
    for (double h : {20, 30, 40}) node("Frame", "", frame, {{"Size", px(40, h)}});
    const Arranged arranged = arrange(frame, Rect{10, 20, 100, 200}, 0, 0);
    EXPECT_EQ(boxes(arranged), (std::vector<Box>{{70, 70, 40, 20}, {70, 95, 40, 30}, {70, 130, 40, 40}}));
}

// The two alignments work differently: the one along the fill direction moves the whole run, the
// one across it is applied to each child by its own height. So a lies at (50 - 10) / 2 = 20, and
// b, which fills the height, at 0.
TEST(ChildArrangement, HorizontalListAlignsTheRunAndEachChildAcross) {
    auto frame = node("Frame", "f", nullptr);
    // Any FillDirection other than "Vertical" runs horizontally; the padding
    // is taken against the content width.
    node("UIListLayout", "list", frame,
         {{"FillDirection", std::string("Horizontal")}, {"Padding", UDim{0.1, 0}},
          {"HorizontalAlignment", std::string("Right")}, {"VerticalAlignment", std::string("Center")}});
    node("Frame", "a", frame, {{"Size", px(30, 10)}});
    node("Frame", "b", frame, {{"Size", UDim2{{0.2, 0}, {1, 0}}}});
    const Arranged arranged = arrange(frame, Rect{0, 0, 200, 50}, 0, 0);
    // total = 30 + 40 + 20 = 90, so the run starts at 110.
    EXPECT_EQ(boxes(arranged), (std::vector<Box>{{110, 20, 30, 10}, {160, 0, 40, 50}}));
}

// The free space may be negative and is not held at 0: (100 - 160) * 0.5 = -30, so the run sticks
// out by 30 at both ends. The Position of a must leave no trace in the result.
TEST(ChildArrangement, ListRunLongerThanTheContentOverflowsBeforeItsEdge) {
    auto frame = node("Frame", "f", nullptr);
    node("UIListLayout", "list", frame, {{"VerticalAlignment", std::string("Center")}});
    node("Frame", "a", frame, {{"Size", px(10, 80)}, {"Position", px(500, 500)}});
    node("Frame", "b", frame, {{"Size", px(10, 80)}});
    const Arranged arranged = arrange(frame, Rect{0, 0, 100, 100}, 0, 0);
    EXPECT_EQ(boxes(arranged), (std::vector<Box>{{0, -30, 10, 80}, {0, 50, 10, 80}}));
}

// The orders 1, 0, 2, 0 give the run b, d, a, c. The tie between b and d is settled by child
// order, which needs a stable sort. With "Name" the y values follow child order, which is
// alphabetical here too.
TEST(ChildArrangement, LayoutOrderSortsStablyOnlyWhenTheSortOrderAsksForIt) {
    struct Case {
        const char* sortOrder;
        std::vector<double> expectedY;  // of children a, b, c, d in child order
    };
    const Case cases[] = {
        {"LayoutOrder", {20, 0, 30, 10}},  // b (0), d (0), a (1), c (2)
        {"Name", {0, 10, 20, 30}},
    };
    for (const auto& c : cases) {
        auto frame = node("Frame", "f", nullptr);
        node("UIListLayout", "list", frame, {{"SortOrder", std::string(c.sortOrder)}});
        const double orders[] = {1, 0, 2, 0};
        for (int i = 0; i < 4; ++i)
            node("Frame", std::string(1, static_cast<char>('a' + i)), frame,
                 {{"Size", px(10, 10)}, {"LayoutOrder", orders[i]}});
        const Arranged arranged = arrange(frame, Rect{0, 0, 100, 100}, 0, 0);
        // The result stays in child order whatever order placed the children.
        EXPECT_EQ(names(arranged), (std::vector<std::string>{"a", "b", "c", "d"})) << c.sortOrder;
        // Since the placements come back in child order, the y values alone show in which order
        // the run was laid: 20, 0, 30, 10 means a was placed third and b first.
        std::vector<double> ys;
        for (const Placed& p : arranged.placed) ys.push_back(p.y);
        EXPECT_EQ(ys, c.expectedY) << c.sortOrder;
    }
}

// The grid is added first, so the list does not win by coming first among the children. Under the
// list, a keeps its size of 10 x 10, but its Position and AnchorPoint are not used, and b follows
// directly at y 10.
TEST(ChildArrangement, ListWinsOverGridAndPlacedChildrenIgnorePosition) {
    auto frame = node("Frame", "f", nullptr);
    node("UIGridLayout", "grid", frame, {{"CellSize", px(50, 50)}});
    node("UIListLayout", "list", frame);
    node("Frame", "a", frame, {{"Size", px(10, 10)}, {"Position", px(40, 40)}, {"AnchorPoint", Vec2{1, 1}}});
    node("Frame", "b", frame, {{"Size", px(10, 10)}});
    EXPECT_EQ(boxes(arrange(frame, Rect{0, 0, 100, 100}, 0, 0)),
              (std::vector<Box>{{0, 0, 10, 10}, {0, 10, 10, 10}}));
}

// A grid of five cells 100 x 100 apart by 10 in a 330-wide content.
std::shared_ptr<Instance> fiveCellGrid(const char* fillDirection, const char* hAlign) {
    auto frame = node("Frame", "f", nullptr);
    node("UIGridLayout", "grid", frame,
         {{"CellSize", px(100, 100)}, {"CellPadding", px(10, 10)}, {"FillDirection", std::string(fillDirection)},
          {"HorizontalAlignment", std::string(hAlign)}});
    // The children's own Size and Position are there to be ignored: a 7 or a 300 in a result would
    // mean that a cell took them from the child.
    for (int i = 0; i < 5; ++i)
        node("Frame", "", frame, {{"Size", px(7, 7)}, {"Position", px(300, 300)}});
    return frame;
}

// Three cells with two gaps take 3 * 100 + 2 * 10 = 320 of the 330, and a fourth would need 430.
// The alignment moves the block as one, so the partly filled second row starts at the same x0 as
// the first and is not aligned by itself.
TEST(ChildArrangement, RowMajorGridFillsRowsAndAlignsTheBlock) {
    // perLine 3: cols 3, rows 2; the block is 320 wide, so x0 = 10 * hA.
    const struct {
        const char* align;
        double x0;
    } cases[] = {{"Left", 0}, {"Center", 5}, {"Right", 10}};
    for (const auto& c : cases) {
        const Arranged arranged = arrange(fiveCellGrid("Horizontal", c.align), Rect{0, 0, 330, 400}, 0, 0);
        const double x0 = c.x0;
        EXPECT_EQ(boxes(arranged), (std::vector<Box>{{x0, 0, 100, 100},
                                                     {x0 + 110, 0, 100, 100},
                                                     {x0 + 220, 0, 100, 100},
                                                     {x0, 110, 100, 100},
                                                     {x0 + 110, 110, 100, 100}}))
            << c.align;
    }
}

// Two cells with a gap take 210 of the 230, a third would need 320. Cell i goes to column i / 2
// and row i % 2: i = 3 gives column 1, row 1, so (110, 110).
TEST(ChildArrangement, ColumnMajorGridFillsColumns) {
    // 230 high: two cells per column, so three columns of which the last is partial.
    const Arranged arranged = arrange(fiveCellGrid("Vertical", "Left"), Rect{0, 0, 330, 230}, 0, 0);
    EXPECT_EQ(boxes(arranged), (std::vector<Box>{{0, 0, 100, 100},
                                                 {0, 110, 100, 100},
                                                 {110, 0, 100, 100},
                                                 {110, 110, 100, 100},
                                                 {220, 0, 100, 100}}));
}

// The second cell shows the wrap: with one cell per line it lies at x 0, one row step below the
// first. The cases cover steps that are too wide, zero (10 - 10) and negative (10 - 30), where
// dividing the content width by the step gives no usable count.
TEST(ChildArrangement, GridCellsPerLineNeverDropBelowOne) {
    const struct {
        const char* what;
        UDim2 cellSize, cellPadding;
        double contentW;
        Box secondCell;
    } cases[] = {
        {"content narrower than a cell", px(100, 100), px(0, 0), 50, {0, 100, 100, 100}},
        {"zero cell size gives 1 x 1 cells", px(0, 0), px(0, 0), 1.5, {0, 1, 1, 1}},
        {"padding that cancels the cell", px(10, 10), px(-10, 0), 100, {0, 10, 10, 10}},
        {"padding beyond the cell", px(10, 10), px(-30, 0), 100, {0, 10, 10, 10}},
        {"NaN cell size counts as 0", UDim2{{kNaN, kNaN}, {0, 20}}, px(0, 0), 0.5, {0, 20, 1, 20}},
        {"infinite padding counts as 0", px(10, 10), UDim2{{0, kInf}, {0, 0}}, 15, {0, 10, 10, 10}},
    };
    for (const auto& c : cases) {
        auto frame = node("Frame", "f", nullptr);
        node("UIGridLayout", "grid", frame, {{"CellSize", c.cellSize}, {"CellPadding", c.cellPadding}});
        node("Frame", "a", frame);
        node("Frame", "b", frame);
        const Arranged arranged = arrange(frame, Rect{0, 0, c.contentW, 500}, 0, 0);
        // Stops here when a cell is missing, because the next line indexes the second one.
        ASSERT_EQ(arranged.placed.size(), 2u) << c.what;
        EXPECT_EQ(boxes(arranged)[1], c.secondCell) << c.what;
    }
}

// The step is 1 - 0.999999, about 1e-6, so 1e6 of content would hold about 1e12 cells. A count of
// that size has to be limited before it becomes an integer.
TEST(ChildArrangement, GridStepNearZeroPutsEveryCellOnOneLine) {
    // floor(1e6 / 1e-6) does not fit a 32-bit integer; the line simply
    // holds all the cells.
    auto frame = node("Frame", "f", nullptr);
    node("UIGridLayout", "grid", frame, {{"CellSize", px(1, 1)}, {"CellPadding", px(-0.999999, 0)}});
    for (int i = 0; i < 3; ++i) node("Frame", "", frame);
    const Arranged arranged = arrange(frame, Rect{0, 0, 1e6, 100}, 0, 0);
    ASSERT_EQ(arranged.placed.size(), 3u);
    for (const Placed& p : arranged.placed) EXPECT_EQ(p.y, 0);
    // The step is not exact in binary, so only the order of the x values is checked. They still
    // have to differ, which shows that the tiny step was applied.
    EXPECT_LT(arranged.placed[0].x, arranged.placed[1].x);
    EXPECT_LT(arranged.placed[1].x, arranged.placed[2].x);
}

// The cell is 0.5 * 200 = 100 wide and 30 high, and the child gets just that. If its constraints
// were applied to the cell, ratio 10 would cut the height to 10 and scale 3 would then give 300 x
// 30.
TEST(ChildArrangement, GridChildrenIgnoreTheirOwnSizeAndConstraints) {
    auto frame = node("Frame", "f", nullptr);
    node("UIGridLayout", "grid", frame, {{"CellSize", UDim2{{0.5, 0}, {0, 30}}}});
    auto child = node("Frame", "a", frame, {{"Size", px(5, 5)}});
    node("UIScale", "scale", child, {{"Scale", 3.0}});
    node("UIAspectRatioConstraint", "ratio", child, {{"AspectRatio", 10.0}});
    EXPECT_EQ(boxes(arrange(frame, Rect{0, 0, 200, 100}, 0, 0)), (std::vector<Box>{{0, 0, 100, 30}}));
}

// A scale of 0.5 on both axes of the 200 x 100 container gives 100 x 50. The ratio only shrinks:
// ratio 1 takes the width to 50, ratio 4 takes the height to 100 / 4 = 25. The UIScale multiplies
// what is left, so ratio 1 with scale 2 gives 100 x 100. Results are held between 0 and
// kMaxLength.
TEST(ChildArrangement, SizeFollowsAspectRatioAndScale) {
    const struct {
        const char* what;
        UDim2 size;
        double aspectRatio;  // 0: no constraint
        double scale;        // 0: no UIScale (NaN is not 0)
        Box expected;        // w and h only
    } cases[] = {
        {"plain", fraction(0.5, 0.5), 0, 0, {0, 0, 100, 50}},
        {"ratio 1 shrinks the wider side", fraction(0.5, 0.5), 1, 0, {0, 0, 50, 50}},
        {"ratio 4 shrinks the height", fraction(0.5, 0.5), 4, 0, {0, 0, 100, 25}},
        {"ratio and scale 2", fraction(0.5, 0.5), 1, 2, {0, 0, 100, 100}},
        {"negative scale gives 0 x 0", fraction(0.5, 0.5), 1, -1, {0, 0, 0, 0}},
        {"ratio -1 is ignored", fraction(0.5, 0.5), -1, 0, {0, 0, 100, 50}},
        {"ratio ignored for a zero side", fraction(0.5, 0), 2, 0, {0, 0, 100, 0}},
        {"negative size clamps to 0", px(-5, 10), 0, 0, {0, 0, 0, 10}},
        {"NaN counts as 0, infinity as the largest length", UDim2{{kNaN, 10}, {0, kInf}}, 0, 0,
         {0, 0, 10, kMaxLength}},
        {"minus infinity as the smallest", UDim2{{-kInf, 0}, {0, 5}}, 0, 0, {0, 0, 0, 5}},
        {"NaN scale counts as 0", px(10, 10), 0, kNaN, {0, 0, 0, 0}},
        {"huge offsets stay finite", px(1e300, 1e308), 0, 1e300, {0, 0, kMaxLength, kMaxLength}},
    };
    for (const auto& c : cases) {
        auto child = node("Frame", "a", nullptr, {{"Size", c.size}});
        if (c.aspectRatio != 0) node("UIAspectRatioConstraint", "ratio", child, {{"AspectRatio", c.aspectRatio}});
        if (c.scale != 0) node("UIScale", "scale", child, {{"Scale", c.scale}});
        // The container's origin (7, 9) is not zero on purpose: it must not enter a size. The
        // child has no parent, as sizeOf takes the container as an argument.
        const BoxSize size = sizeOf(child, Rect{7, 9, 200, 100});
        EXPECT_EQ((Box{0, 0, size.w, size.h}), c.expected) << c.what;
    }
}

// Position is taken against the padded content, then the anchor's share of the child's own size is
// subtracted. For centred, 110 + 100 - 20 = 190 and 120 + 100 - 10 = 210. For corner, 110 + 200 -
// 5 - 40 = 265 and 120 + 200 - 20 = 300.
TEST(ChildArrangement, FreePlacementUsesPositionAndAnchorPoint) {
    auto frame = node("Frame", "f", nullptr);
    node("UIPadding", "pad", frame, {{"PaddingLeft", UDim{0, 10}}, {"PaddingTop", UDim{0, 20}}});
    node("Frame", "centred", frame,
         {{"Size", px(40, 20)}, {"Position", fraction(0.5, 0.5)}, {"AnchorPoint", Vec2{0.5, 0.5}}});
    node("Frame", "corner", frame,
         {{"Size", px(40, 20)}, {"Position", UDim2{{1, -5}, {1, 0}}}, {"AnchorPoint", Vec2{1, 1}}});
    const Arranged arranged = arrange(frame, Rect{100, 100, 210, 220}, 0, 0);
    // Content (110, 120, 200, 200): centre (210, 220).
    EXPECT_EQ(boxes(arranged), (std::vector<Box>{{190, 210, 40, 20}, {265, 300, 40, 20}}));
}

// Compares each mode with its own unscrolled result, so the test needs no knowledge of where the
// mode puts the child. A positive offset moves children left and up, and their size stays.
TEST(ChildArrangement, ScrollOffsetMovesChildrenInEveryMode) {
    for (const char* layoutClass : {"UIListLayout", "UIGridLayout", ""}) {
        auto frame = node("Frame", "f", nullptr);
        if (*layoutClass) node(layoutClass, "layout", frame, {{"CellSize", px(10, 10)}});
        node("Frame", "a", frame, {{"Size", px(10, 10)}});
        const auto still = boxes(arrange(frame, Rect{0, 0, 100, 100}, 0, 0));
        const auto scrolled = boxes(arrange(frame, Rect{0, 0, 100, 100}, 10, 30));
        ASSERT_EQ(scrolled.size(), 1u);
        EXPECT_EQ(scrolled[0], (Box{still[0].x - 10, still[0].y - 30, 10, 10})) << layoutClass;
    }
}

// The factor is the share of the free space that goes before the aligned thing, and one function
// serves both axes. Matching is case-sensitive, and a word it does not know gives 0, so it aligns
// to the left or top.
TEST(ChildArrangement, AlignFactorMatchesExactWords) {
    const std::pair<const char*, double> cases[] = {
        {"Center", 0.5}, {"Right", 1}, {"Bottom", 1}, {"Left", 0}, {"Top", 0}, {"", 0}, {"center", 0}, {"RIGHT", 0},
    };
    for (const auto& [word, factor] : cases) EXPECT_EQ(alignFactor(word), factor) << word;
}

}  // namespace
}  // namespace zan::gui

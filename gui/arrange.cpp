/*
 * Gives each shown child of one container a rectangle. Control enters at arrange, which shrinks
 * the rectangle by the padding, gathers the visible children and hands them to one of three
 * placers: list, grid or free. The placers fill the entries in place and never reorder them; the
 * list and the grid walk a separate vector of indexes instead. Lengths resolve against the padded
 * content, not the container's full rectangle, and scrolling is subtracted last, so it has no part
 * in sizes or alignment.
 */
#include "gui/arrange.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "gui/class_kinds.h"
#include "gui/gui_numbers.h"
#include "gui/object_properties.h"

namespace zan::gui {
namespace {

// Property names of the containers and components, built once; the GUI
// objects' own come from objectProperties.
const std::string kSortOrder = "SortOrder";
const std::string kFillDirection = "FillDirection";
const std::string kPadding = "Padding";
const std::string kHorizontalAlignment = "HorizontalAlignment";
const std::string kVerticalAlignment = "VerticalAlignment";
const std::string kCellSize = "CellSize";
const std::string kCellPadding = "CellPadding";
const std::string kPaddingLeft = "PaddingLeft";
const std::string kPaddingRight = "PaddingRight";
const std::string kPaddingTop = "PaddingTop";
const std::string kPaddingBottom = "PaddingBottom";

const UDim kNoUDim{0, 0};
const UDim2 kNoUDim2{{0, 0}, {0, 0}};

// All four sides resolve against the unshrunk rectangle, left and right by its width, top and
// bottom by its height, so no side depends on another. Sides that together exceed the span leave a
// size of 0, not a negative one: left 60 and right 60 in a width of 100 move x by 60 and give w =
// 0.
Rect paddedContent(const Instance* padding, Rect rect) {
    if (!padding) return rect;
    const double left = lengthOf(readUDim(*padding, kPaddingLeft, kNoUDim), rect.w);
    const double right = lengthOf(readUDim(*padding, kPaddingRight, kNoUDim), rect.w);
    const double top = lengthOf(readUDim(*padding, kPaddingTop, kNoUDim), rect.h);
    const double bottom = lengthOf(readUDim(*padding, kPaddingBottom, kNoUDim), rect.h);
    return {rect.x + left, rect.y + top, std::max(0.0, rect.w - left - right), std::max(0.0, rect.h - top - bottom)};
}

// Indexes into placed, ordered by LayoutOrder when the layout sorts by it.
std::vector<std::size_t> layoutOrder(const Instance& layout, const std::vector<Placed>& placed) {
    // Under any other SortOrder the keys all stay 0, and the order is the one ascendingOrder gives
    // to equal keys.
    std::vector<double> keys(placed.size(), 0.0);
    if (layout.string(kSortOrder, "LayoutOrder") == "LayoutOrder")
        for (std::size_t i = 0; i < placed.size(); ++i) keys[i] = objectProperties(*placed[i].inst).layoutOrder;
    return ascendingOrder(keys);
}

// Works in two passes, since alignment needs the total length before the first child can be
// placed. Heights 20 and 30 with padding 10 total 60; centred in a height of 100 they start at
// offset 20, and the second follows at 20 + 20 + 10 = 50. A total longer than the content makes
// the offset negative for any factor above 0, so the list then starts before the content's edge.
void placeList(const Instance& list, Rect content, std::vector<Placed>& placed) {
    const bool vertical = list.string(kFillDirection, "Vertical") == "Vertical";
    const double hA = alignFactor(list.string(kHorizontalAlignment, "Left"));
    const double vA = alignFactor(list.string(kVerticalAlignment, "Top"));
    const double pad = lengthOf(readUDim(list, kPadding, kNoUDim), vertical ? content.h : content.w);

    const auto order = layoutOrder(list, placed);
    double total = 0;
    for (std::size_t i : order) {
        const BoxSize size = sizeOf(placed[i].inst, content);
        placed[i].w = size.w;
        placed[i].h = size.h;
        total += vertical ? size.h : size.w;
    }
    // Gaps lie only between children. The size is unsigned, so without the test an empty list
    // would wrap to a huge count.
    if (!placed.empty()) total += static_cast<double>(placed.size() - 1) * pad;

    double offset = vertical ? (content.h - total) * vA : (content.w - total) * hA;
    for (std::size_t i : order) {
        Placed& p = placed[i];
        if (vertical) {
            // Across the fill direction each child is aligned by its own size, independently of
            // its siblings.
            p.x = content.x + (content.w - p.w) * hA;
            p.y = content.y + offset;
            offset += p.h + pad;
        } else {
            p.x = content.x + offset;
            p.y = content.y + (content.h - p.h) * vA;
            offset += p.w + pad;
        }
    }
}

// How many cells fit on one line of the given span. A step of zero or less
// (a padding that eats the cell) puts one cell per line; the count is held
// to the number of cells before it becomes an integer, which changes no
// position since a line never holds more cells than there are.
std::size_t cellsPerLine(double span, double step, std::size_t cells) {
    // At least 1, so the result can be divided by even when there are no cells.
    const std::size_t most = std::max<std::size_t>(cells, 1);
    // Both this test and the one on fit are written as negations so that NaN, which fails every
    // comparison, also ends in one cell per line.
    if (!(step > 0)) return 1;
    const double fit = std::floor(span / step);
    if (!(fit >= 1)) return 1;
    if (fit >= static_cast<double>(most)) return most;
    return static_cast<std::size_t>(fit);
}

void placeGrid(const Instance& grid, Rect content, std::vector<Placed>& placed) {
    const double hA = alignFactor(grid.string(kHorizontalAlignment, "Left"));
    const double vA = alignFactor(grid.string(kVerticalAlignment, "Top"));
    const UDim2 cellSize = readUDim2(grid, kCellSize, kNoUDim2);
    const UDim2 cellPadding = readUDim2(grid, kCellPadding, kNoUDim2);
    // Cells are at least one pixel on each axis, while the padding is left as given and may be
    // negative.
    const double cellW = std::max(1.0, lengthOf(cellSize.x, content.w));
    const double cellH = std::max(1.0, lengthOf(cellSize.y, content.h));
    const double padX = lengthOf(cellPadding.x, content.w);
    const double padY = lengthOf(cellPadding.y, content.h);
    const bool rowMajor = grid.string(kFillDirection, "Horizontal") == "Horizontal";

    const std::size_t n = placed.size();
    // A line of cells has one gap fewer than cells, so one padding is added to the span before
    // dividing by cell plus padding. With a width of 320, cells of 100 and padding 10, 330 / 110
    // gives 3 cells; 320 / 110 would give only 2.
    const std::size_t perLine = rowMajor ? cellsPerLine(content.w + padX, cellW + padX, n)
                                         : cellsPerLine(content.h + padY, cellH + padY, n);
    // Division rounded up: 7 cells at 3 per line take 3 lines, and no cells take none.
    const std::size_t lines = (n + perLine - 1) / perLine;
    const std::size_t alongLine = std::min(std::max<std::size_t>(n, 1), perLine);
    const std::size_t cols = rowMajor ? alongLine : lines;
    const std::size_t rows = rowMajor ? lines : alongLine;

    const auto blockLength = [](std::size_t count, double cell, double pad) {
        return static_cast<double>(count) * cell + static_cast<double>(count > 0 ? count - 1 : 0) * pad;
    };
    // The block of cells in use is aligned as a whole. Two cells of 100 with padding 10 measure
    // 210, so centred in 320 they start 55 in. A partly filled last line starts level with the
    // others and is not centred by itself.
    const double x0 = content.x + (content.w - blockLength(cols, cellW, padX)) * hA;
    const double y0 = content.y + (content.h - blockLength(rows, cellH, padY)) * vA;

    const auto order = layoutOrder(grid, placed);
    // k is a place in the sorted order and order[k] the entry that gets it. With 3 per line, k = 5
    // is column 2, row 1 when filling rows, and column 1, row 2 when filling columns.
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t column = rowMajor ? k % perLine : k / perLine;
        const std::size_t row = rowMajor ? k / perLine : k % perLine;
        Placed& p = placed[order[k]];
        p.x = x0 + static_cast<double>(column) * (cellW + padX);
        p.y = y0 + static_cast<double>(row) * (cellH + padY);
        p.w = cellW;
        p.h = cellH;
    }
}

// The size comes first because the anchor is a fraction of the final size, after aspect ratio and
// scale. A position resolving to 100 with anchor 0.5 and width 50 puts the left edge at 75.
void placeFree(Rect content, std::vector<Placed>& placed) {
    for (Placed& p : placed) {
        const BoxSize size = sizeOf(p.inst, content);
        const ObjectProperties& properties = objectProperties(*p.inst);
        const UDim2 position = properties.position;
        const Vec2 anchor = properties.anchorPoint;
        p.w = size.w;
        p.h = size.h;
        p.x = content.x + lengthOf(position.x, content.w) - anchor.x * size.w;
        p.y = content.y + lengthOf(position.y, content.h) - anchor.y * size.h;
    }
}

}  // namespace

Arranged arrange(const std::shared_ptr<Instance>& container, Rect rect, double scrollX, double scrollY) {
    const ObjectProperties& own = objectProperties(*container);
    const Components components = own.components;
    Arranged result;
    result.content = paddedContent(components.padding, rect);
    const auto children = container->children();
    // These are indexes into the container's child list, so they must have been taken from the
    // list as it stands now. They also cover ScreenGuis, which the kind test below drops.
    for (std::uint32_t at : own.shownClassChildren) {
        const std::shared_ptr<Instance>& child = children[at];
        const ObjectProperties& properties = objectProperties(*child);
        if (!(properties.kinds & kindGuiObject) || !properties.visible) continue;
        result.placed.push_back(Placed{child});
        if (result.placed.size() == kMostChildren) break;
    }

    // A list layout wins over a grid layout when the container has both.
    if (components.listLayout)
        placeList(*components.listLayout, result.content, result.placed);
    else if (components.gridLayout)
        placeGrid(*components.gridLayout, result.content, result.placed);
    else
        placeFree(result.content, result.placed);

    for (Placed& p : result.placed) {
        p.x -= scrollX;
        p.y -= scrollY;
    }
    return result;
}

BoxSize sizeOf(const std::shared_ptr<Instance>& child, Rect content) {
    const ObjectProperties& properties = objectProperties(*child);
    const UDim2 size = properties.size;
    double w = lengthOf(size.x, content.w);
    double h = lengthOf(size.y, content.h);
    const Components components = properties.components;
    if (const Instance* constraint = components.aspectRatio) {
        const double ratio = objectProperties(*constraint).aspectRatio;
        // The guard keeps zero and negative numbers out of the divisions; such sizes pass through
        // unfitted.
        if (ratio > 0 && w > 0 && h > 0) {
            // Only the side that is too long shrinks, so the result fits inside the original box.
            // With ratio 2, 300 by 100 becomes 200 by 100, and 100 by 100 becomes 100 by 50.
            if (w / h > ratio)
                w = ratio * h;
            else
                h = w / ratio;
        }
    }
    // Scaling after the fit multiplies both sides alike and so keeps the ratio.
    if (const Instance* scale = components.scale) {
        const double factor = objectProperties(*scale).scale;
        w *= factor;
        h *= factor;
    }
    return {std::max(0.0, saneNumber(w)), std::max(0.0, saneNumber(h))};
}

// The factor is the share of the free space left before the content: of 40 free pixels, 0, 20 or
// 40.
double alignFactor(const std::string& word) {
    if (word == "Center") return 0.5;
    if (word == "Right" || word == "Bottom") return 1;
    return 0;
}

}  // namespace zan::gui

#pragma once
// Where the direct children of one GUI container go: the container's
// rectangle shrunk by its UIPadding, then its visible GUI objects placed by a
// UIListLayout, a UIGridLayout or their own Position and AnchorPoint, and
// moved by the container's scroll offset. Reads properties only; writes
// nothing and keeps nothing between calls.
#include <memory>
#include <string>
#include <vector>

#include "core/instance.h"

namespace zan::gui {

// Pixels of the surface being laid out; y grows downwards.
struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
};

// One placed child; the rectangle already includes the scroll offset.
struct Placed {
    std::shared_ptr<Instance> inst;
    double x = 0, y = 0, w = 0, h = 0;
};

struct Arranged {
    // One entry per visible GuiObject child, of the first kMostChildren of
    // them, in child order whatever order the list or grid used to
    // place them.
    std::vector<Placed> placed;
    // The container's rectangle inside its UIPadding.
    Rect content;
};

struct BoxSize {
    double w = 0, h = 0;
};

// rect is the container's own rectangle; scrollX and scrollY are subtracted
// from every child's position (the canvas position of a ScrollingFrame,
// else 0). A list neither wraps nor clamps; a grid puts at least one cell
// on each line, whatever its cell and padding sizes.
Arranged arrange(const std::shared_ptr<Instance>& container, Rect rect, double scrollX, double scrollY);

// The child's Size against the size of content, fitted to its
// UIAspectRatioConstraint and multiplied by its UIScale; never negative.
BoxSize sizeOf(const std::shared_ptr<Instance>& child, Rect content);

// "Center" 0.5, "Right" and "Bottom" 1, any other word 0 (exact match; one
// table for both axes).
double alignFactor(const std::string& word);

}  // namespace zan::gui

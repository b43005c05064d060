#pragma once
// Which GUI object lies under a point of a laid-out item list. The point is
// in the items' own pixels (window pixels for screen items, canvas pixels
// for a SurfaceGui's). A point is in an item when it lies in the item's
// rectangle and, when the item is clipped, in its clip rectangle; left and
// top edges belong to a rectangle, right and bottom edges do not.
#include <memory>
#include <vector>

#include "core/instance.h"
#include "gui/item.h"

namespace zan::gui {

// Whether the object takes clicks and ends hover lists: a GuiButton, a
// TextBox, a ScrollingFrame, or any object whose Active is true. Other
// objects let the pointer through to what lies beneath.
bool isInteractive(const std::shared_ptr<Instance>& inst);

// Whether the point lies in the item (and in its clip when clipped).
bool containsPoint(const Item& item, double x, double y);

// The topmost interactive object containing the point, or empty.
std::shared_ptr<Instance> hitTest(const std::vector<Item>& items, double x, double y);

// Topmost first: the objects containing the point down to and including the
// topmost interactive one (all of them when none is interactive).
std::vector<std::shared_ptr<Instance>> hoverSet(const std::vector<Item>& items, double x, double y);

// The first item for the instance (pointer identity), or null.
const Item* findItem(const std::vector<Item>& items, const std::shared_ptr<Instance>& inst);

}  // namespace zan::gui

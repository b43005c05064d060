#pragma once
// The layout engine: turns the screen GUIs of a PlayerGui into a flat list of
// items in paint order, and the walk that lays out the GUI objects under any
// container (also used for SurfaceGui canvases). Nothing is kept between
// calls; the only lasting effects are the values written back for scripts.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/instance.h"
#include "gui/arrange.h"
#include "gui/class_kinds.h"
#include "gui/item.h"

namespace zan::gui {

// Screen GUIs are authored against this canvas.
inline constexpr double kReferenceWidth = 1280;
inline constexpr double kReferenceHeight = 720;
// The walk starts no container at this depth, and stops adding items, in
// whatever container it is, once the list holds more than kMaxItems:
// together they bound the work of one pass.
inline constexpr std::int32_t kMaxDepth = 25;
inline constexpr std::size_t kMaxItems = 4000;
static_assert(kMostChildren == kMaxItems + 1, "the layout reads as many children as a pass can show");

struct Ctx {
    std::vector<Item>& out;  // filled by the walk, not owned
    // Store AbsolutePosition, AbsoluteSize and the clamped CanvasPosition
    // in the instances (firing Changed for values that change).
    bool writeBack;
    // Set by the walk when a write-back changed a stored value, and so may
    // have run listeners that changed the tree.
    bool changedValues = false;
    // Items of other lists that share the item limit with out.
    std::size_t itemsBefore = 0;

    // Whether the lists together hold more than kMaxItems items.
    bool full() const { return itemsBefore + out.size() > kMaxItems; }
};

// Lays out the enabled ScreenGui children of root (may be empty) for a window
// of width x height pixels and returns the items, lower DisplayOrder first.
// A screen GUI is laid out at the window size and each top-level object is
// then re-anchored to the left, right or centre after where it sits on the
// reference canvas; with ScaleToScreen it is laid out on the reference canvas
// and scaled uniformly (not when noScale), its top-level objects spread over
// the free space. A width or height of 0 or less lays each screen GUI out
// once at that size. Written-back values are those before re-anchoring or
// scaling. The list is built in the storage of `reused`, whose items are
// dropped first: passing the last frame's list saves allocating anew.
std::vector<Item> layout(const std::shared_ptr<Instance>& root, double width, double height, bool writeBack,
                         bool noScale, std::vector<Item> reused = {});

// Appends to ctx.out, in pre-order and with siblings by ZIndex, an item for
// every visible GUI object reached from container through visible GUI
// objects; container itself gets none. rect is the container's rectangle,
// clip and clipped the clip that applies to its children, scrollX and
// scrollY their scroll offset. Starts nothing at kMaxDepth, and adds no
// item once ctx is full (more than kMaxItems items), so the list it leaves
// is the first part of what a walk without the limit would give (over the
// children the layout takes, see kMostChildren).
// Every instance the walk reaches is held
// until it is done with it, so Changed listeners run during write-back may
// change or destroy any part of the tree.
void emit(Ctx& ctx, const std::shared_ptr<Instance>& container, Rect rect, Rect clip, bool clipped,
          double scrollX, double scrollY, std::int32_t depth);

}  // namespace zan::gui

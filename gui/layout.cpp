#include "gui/layout.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "gui/class_kinds.h"
#include "gui/gui_numbers.h"
#include "gui/object_properties.h"

namespace zan::gui {
namespace {

const std::string kScreenGui = "ScreenGui";
const std::string kEnabled = "Enabled";
const std::string kDisplayOrder = "DisplayOrder";
const std::string kScaleToScreen = "ScaleToScreen";
const std::string kCanvasSize = "CanvasSize";
const std::string kCanvasPosition = "CanvasPosition";
const std::string kAbsolutePosition = "AbsolutePosition";
const std::string kAbsoluteSize = "AbsoluteSize";

// What a write-back compares with: the Vec2 stored under the key, if any.
struct Stored {
    bool present;
    Vec2 value;
};

// A top-level object whose reference centre lies below 45 % of the reference
// canvas keeps its reference edge, above 55 % its reference far margin, and
// in between its centre, moved by half the change of window size.
constexpr double kNearEdge = 0.45;
constexpr double kFarEdge = 0.55;
// A free reference length up to this counts as none when spreading scaled
// top-level objects over the window.
constexpr double kNoFreeLength = 0.5;

Rect rectOf(const Item& item) { return {item.x, item.y, item.w, item.h}; }

Rect intersection(Rect a, Rect b) {
    const double left = std::max(a.x, b.x);
    const double top = std::max(a.y, b.y);
    return {left, top, std::max(0.0, std::min(a.x + a.w, b.x + b.w) - left),
            std::max(0.0, std::min(a.y + a.h, b.y + b.h) - top)};
}

// Stores the value unless the stored one already equals it, by the rule
// Instance::set applies itself; the check costs less than the store, and
// tells whether Changed was fired. True when it stored the value.
bool writeValue(Ctx& ctx, Instance& inst, const std::string& key, Stored stored, Vec2 value) {
    if (stored.present && valuesEqual(Value(stored.value), Value(value))) return false;
    ctx.changedValues = true;
    inst.set(key, value);
    return true;
}

Stored storedValue(const Instance& inst, const std::string& key) {
    const auto& properties = inst.properties();
    const auto found = properties.find(key);
    const Vec2* value = found == properties.end() ? nullptr : std::get_if<Vec2>(&found->second);
    return value ? Stored{true, *value} : Stored{false, {}};
}

// Indexes into placed, siblings ordered by ZIndex.
std::vector<std::size_t> paintOrder(const std::vector<Placed>& placed) {
    std::vector<double> keys;
    keys.reserve(placed.size());
    for (const Placed& p : placed) keys.push_back(objectProperties(*p.inst).zIndex);
    return ascendingOrder(keys);
}

void decorate(Item& item) {
    const Components components = objectProperties(*item.inst).components;
    const double shorter = std::min(item.w, item.h);
    if (const Instance* corner = components.corner) {
        const double r = std::max(0.0, lengthOf(objectProperties(*corner).cornerRadius, shorter));
        item.cornerRadius = std::min(r, shorter / 2);
    }
    if (const Instance* stroke = components.stroke) {
        const ObjectProperties& read = objectProperties(*stroke);
        const double thickness = read.strokeThickness;
        const double transparency = read.strokeTransparency;
        item.strokeThickness = thickness > 0 ? thickness : 0;
        item.strokeOpacity = transparency < 0 ? 1 : transparency > 1 ? 0 : 1 - transparency;
        item.strokeColor = read.strokeColor;
    }
}

// The canvas of a ScrollingFrame: as large as CanvasSize says, or as its
// content reaches when that is 0 or less, never smaller than the frame; the
// canvas position is clamped to it.
void setCanvas(Ctx& ctx, Item& item) {
    const Arranged inner = arrange(item.inst, rectOf(item), 0, 0);
    double extentW = 0, extentH = 0;
    for (const Placed& p : inner.placed) {
        extentW = std::max(extentW, p.x + p.w - inner.content.x);
        extentH = std::max(extentH, p.y + p.h - inner.content.y);
    }
    const UDim2 canvasSize = readUDim2(*item.inst, kCanvasSize, UDim2{});
    const Vec2 canvasPosition = readVec2(*item.inst, kCanvasPosition, Vec2{0, 0});
    double canvasW = lengthOf(canvasSize.x, item.w);
    double canvasH = lengthOf(canvasSize.y, item.h);
    if (canvasW <= 0) canvasW = extentW;
    if (canvasH <= 0) canvasH = extentH;
    item.isScroll = true;
    item.canvasW = std::max(item.w, canvasW);
    item.canvasH = std::max(item.h, canvasH);
    item.canvasX = std::min(item.canvasW - item.w, std::max(0.0, canvasPosition.x));
    item.canvasY = std::min(item.canvasH - item.h, std::max(0.0, canvasPosition.y));
    if (ctx.writeBack)
        writeValue(ctx, *item.inst, kCanvasPosition, storedValue(*item.inst, kCanvasPosition),
                   Vec2{item.canvasX, item.canvasY});
}

// The new near edge of a top-level object along one axis, from its
// reference rectangle (refStart, refLength) and its own length in a window
// of windowLength.
double reanchoredEdge(double refStart, double refLength, double length, double windowLength,
                      double referenceLength) {
    const double centre = refStart + refLength / 2;
    if (centre < kNearEdge * referenceLength) return refStart;
    if (centre > kFarEdge * referenceLength)
        return windowLength - (referenceLength - (refStart + refLength)) - length;
    return centre + (windowLength - referenceLength) / 2 - length / 2;
}

// The rectangles of the screen GUI's walk on the reference canvas, by
// position in that walk's list, for pairing with the window pass's items
// from start on. When the window pass ran no listener, the tree is as it
// was and both walks meet the same objects in the same order; the item
// limit only ends either walk earlier, so the window pass's items are the
// first of the reference walk's. Since only the rectangles of top-level
// items are used, those come from placing the screen GUI's children on the
// canvas; the other positions are left empty.
std::vector<Rect> referenceRects(const std::shared_ptr<Instance>& screen, const std::vector<Item>& result,
                                 std::size_t start, bool windowPassChangedValues) {
    const Rect canvas{0, 0, kReferenceWidth, kReferenceHeight};
    std::vector<Rect> reference;
    if (windowPassChangedValues) {
        std::vector<Item> items;
        Ctx referencePass{items, false};
        emit(referencePass, screen, canvas, canvas, false, 0, 0, 0);
        for (const Item& item : items) reference.push_back(rectOf(item));
        return reference;
    }
    const Arranged top = arrange(screen, canvas, 0, 0);
    const std::vector<std::size_t> order = paintOrder(top.placed);
    reference.resize(result.size() - start);
    for (std::size_t k = 0, next = 0; k < reference.size() && next < order.size(); ++k) {
        if (result[start + k].depth != 0) continue;
        const Placed& p = top.placed[order[next++]];
        reference[k] = {p.x, p.y, p.w, p.h};
    }
    return reference;
}

void layoutReanchored(const std::shared_ptr<Instance>& screen, std::vector<Item>& result, double width,
                      double height, bool writeBack) {
    const std::size_t start = result.size();
    const Rect window{0, 0, width, height};
    Ctx windowPass{result, writeBack};
    emit(windowPass, screen, window, window, false, 0, 0, 0);
    if (!(width > 0 && height > 0)) return;

    // Items pair up by position; a deeper item moves with the last top-level
    // item before it, which in pre-order is its top-level ancestor.
    const std::vector<Rect> reference = referenceRects(screen, result, start, windowPass.changedValues);
    const std::size_t pairs = std::min(result.size() - start, reference.size());
    double dx = 0, dy = 0;
    for (std::size_t k = 0; k < pairs; ++k) {
        Item& item = result[start + k];
        const Rect& ref = reference[k];
        if (item.depth == 0) {
            dx = reanchoredEdge(ref.x, ref.w, item.w, width, kReferenceWidth) - item.x;
            dy = reanchoredEdge(ref.y, ref.h, item.h, height, kReferenceHeight) - item.y;
        }
        item.x += dx;
        item.clipX += dx;
        item.y += dy;
        item.clipY += dy;
    }
}

void layoutScaled(const std::shared_ptr<Instance>& screen, std::vector<Item>& result, double width, double height,
                  bool writeBack, bool noScale) {
    const std::size_t start = result.size();
    const Rect canvas{0, 0, kReferenceWidth, kReferenceHeight};
    Ctx scaledPass{result, writeBack};
    emit(scaledPass, screen, canvas, canvas, false, 0, 0, 0);

    const double f = noScale ? 1 : std::min(height / kReferenceHeight, width / kReferenceWidth);
    // Reference and new near edges of the current top-level item.
    double tx = 0, ty = 0, nx = 0, ny = 0;
    const auto spread = [](double start, double freeReference, double freeWindow) {
        return freeReference > kNoFreeLength ? start / freeReference * freeWindow : freeWindow / 2;
    };
    for (std::size_t k = start; k < result.size(); ++k) {
        Item& item = result[k];
        if (item.depth == 0) {
            tx = item.x;
            ty = item.y;
            nx = spread(item.x, kReferenceWidth - item.w, std::max(0.0, width - f * item.w));
            ny = spread(item.y, kReferenceHeight - item.h, std::max(0.0, height - f * item.h));
        }
        item.x = (item.x - tx) * f + nx;
        item.y = (item.y - ty) * f + ny;
        item.w *= f;
        item.h *= f;
        item.clipX = (item.clipX - tx) * f + nx;
        item.clipY = (item.clipY - ty) * f + ny;
        item.clipW *= f;
        item.clipH *= f;
        item.cornerRadius *= f;
        item.strokeThickness *= f;
        item.canvasW *= f;
        item.canvasH *= f;
        item.canvasX *= f;
        item.canvasY *= f;
        item.scale = f;
    }
}

}  // namespace

std::vector<Item> layout(const std::shared_ptr<Instance>& root, double width, double height, bool writeBack,
                         bool noScale, std::vector<Item> reused) {
    std::vector<Item> result = std::move(reused);
    result.clear();
    if (!root) return result;
    // Held here: a listener run by the write-back may drop every other
    // reference to these instances.
    const std::shared_ptr<Instance> heldRoot = root;
    std::vector<std::shared_ptr<Instance>> screens;
    std::vector<double> displayOrders;
    const auto children = heldRoot->children();
    for (std::uint32_t at : objectProperties(*heldRoot).shownClassChildren) {
        const std::shared_ptr<Instance>& child = children[at];
        if (child->className() != kScreenGui || !child->boolean(kEnabled, true)) continue;
        screens.push_back(child);
        displayOrders.push_back(readSortKey(*child, kDisplayOrder, 0));
        if (screens.size() == kMostChildren) break;
    }

    for (std::size_t i : ascendingOrder(displayOrders)) {
        if (result.size() > kMaxItems) break;  // no later screen GUI could add an item
        const auto& screen = screens[i];
        if (screen->boolean(kScaleToScreen, false) && width > 0 && height > 0)
            layoutScaled(screen, result, width, height, writeBack, noScale);
        else
            layoutReanchored(screen, result, width, height, writeBack);
    }
    return result;
}

void emit(Ctx& ctx, const std::shared_ptr<Instance>& container, Rect rect, Rect clip, bool clipped,
          double scrollX, double scrollY, std::int32_t depth) {
    if (depth >= kMaxDepth || ctx.full()) return;
    // The placed children keep the instances alive through the listeners
    // that the write-back below may run.
    const Arranged arranged = arrange(container, rect, scrollX, scrollY);
    for (std::size_t i : paintOrder(arranged.placed)) {
        if (ctx.full()) return;
        const Placed& child = arranged.placed[i];
        Item item;
        item.inst = child.inst;
        item.x = child.x;
        item.y = child.y;
        item.w = child.w;
        item.h = child.h;
        item.clipX = clip.x;
        item.clipY = clip.y;
        item.clipW = clip.w;
        item.clipH = clip.h;
        item.clipped = clipped;
        item.depth = depth;
        decorate(item);
        if (ctx.writeBack) {
            // Copied: the listeners the first write may run can change the properties.
            const ObjectProperties& properties = objectProperties(*item.inst);
            const Stored absoluteSize{properties.hasAbsoluteSize, properties.absoluteSize};
            const bool wrote = writeValue(ctx, *item.inst, kAbsolutePosition,
                                          {properties.hasAbsolutePosition, properties.absolutePosition},
                                          Vec2{item.x, item.y});
            writeValue(ctx, *item.inst, kAbsoluteSize, wrote ? storedValue(*item.inst, kAbsoluteSize) : absoluteSize,
                       Vec2{item.w, item.h});
        }
        const ObjectProperties& properties = objectProperties(*item.inst);
        const bool scrolling = properties.scrolling;
        const bool clipsDescendants = properties.clipsDescendants;

        // A ScrollingFrame always clips its children; other objects when
        // ClipsDescendants says so.
        Rect childClip = clip;
        bool childClipped = clipped;
        if (scrolling || clipsDescendants) {
            childClip = clipped ? intersection(rectOf(item), clip) : rectOf(item);
            childClipped = true;
        }
        if (scrolling) setCanvas(ctx, item);

        const Rect own = rectOf(item);
        const double childScrollX = item.canvasX, childScrollY = item.canvasY;
        ctx.out.push_back(std::move(item));
        emit(ctx, child.inst, own, childClip, childClipped, childScrollX, childScrollY, depth + 1);
    }
}

}  // namespace zan::gui

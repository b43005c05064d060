// Drawing of one laid-out GUI item: background with button shading, stroke
// ring, image placeholder, text and scroll-bar thumb, in that order.
#include <algorithm>
#include <limits>

#include "client/draw/outline.h"
#include "client/gui/draw_properties.h"
#include "client/gui/gui.h"

namespace guiclient {

namespace {

constexpr double kHoverShade = 0.9;
constexpr double kPressShade = 0.78;
constexpr double kLargestThumb = 24;
constexpr double kShortestThumb = 16;

// Opacity from a transparency: below 0 fully opaque, above 1 invisible.
double opacity(double transparency) {
    if (transparency < 0) return 1;
    if (transparency > 1) return 0;
    return 1 - transparency;
}

void drawBackground(PaintBatch& batch, const zan::gui::Item& item, const DrawProperties& look, bool shaded,
                    bool pressed) {
    zan::Color3 colour = look.backgroundColor;
    if (shaded) {
        const double factor = pressed ? kPressShade : kHoverShade;
        colour = {colour.r * factor, colour.g * factor, colour.b * factor};
    }
    const double alpha = opacity(look.backgroundTransparency);
    if (alpha <= 0.001 || item.w <= 0 || item.h <= 0) return;
    const PaintColour paint{colour.r, colour.g, colour.b, alpha};
    // Square corners make the outline a rectangle, and its fan covers the
    // same samples as the rectangle's two triangles: half the triangles for
    // the driver to set up and fill.
    if (heldRadius(item.w, item.h, item.cornerRadius) == 0) {
        batch.rectangle(item.x, item.y, item.w, item.h, paint);
        return;
    }
    batch.fill(roundedPath(item.x, item.y, item.w, item.h, item.cornerRadius), item.x + item.w / 2,
               item.y + item.h / 2, paint);
}

// A ring inside the rectangle, between the outline and the outline inset by
// the thickness.
void drawStroke(PaintBatch& batch, const zan::gui::Item& item) {
    if (item.strokeThickness <= 0 || item.strokeOpacity <= 0.001) return;
    const double t = std::min(std::min(item.w, item.h) / 2, item.strokeThickness);
    const Outline outer = roundedPath(item.x, item.y, item.w, item.h, item.cornerRadius);
    const Outline inner =
        roundedPath(item.x + t, item.y + t, item.w - 2 * t, item.h - 2 * t, std::max(0.0, item.cornerRadius - t));
    const zan::Color3& c = item.strokeColor;
    batch.ring(outer, inner, {c.r, c.g, c.b, item.strokeOpacity});
}

// Images are never loaded: a set image shows as a dimmed inset box.
void drawImagePlaceholder(PaintBatch& batch, const zan::gui::Item& item, const DrawProperties& look) {
    if (!look.hasImage || !(look.imageTransparency < 1)) return;
    const zan::Color3& colour = look.imageColor;
    const double m = 0.2 * std::min(item.w, item.h);
    batch.rectangle(item.x + m, item.y + m, item.w - 2 * m, item.h - 2 * m,
                    {0.6 * colour.r, 0.6 * colour.g, 0.6 * colour.b, (1 - look.imageTransparency) * 0.5});
}

// Only a vertical thumb, and only for a canvas taller than its frame.
void drawScrollThumb(PaintBatch& batch, const zan::gui::Item& item, const DrawProperties& look) {
    if (!item.isScroll || !(item.canvasH > item.h + 0.5)) return;
    double thickness = look.scrollBarThickness;
    if (!(thickness > 0)) return;
    thickness = std::min(thickness, kLargestThumb);
    const double length = std::max(kShortestThumb, item.h * item.h / item.canvasH);
    const double top = item.y + (item.h - length) * item.canvasY / (item.canvasH - item.h);
    const zan::Color3& colour = look.scrollBarColor;
    batch.rectangle(item.x + item.w - thickness, top, thickness, length, {colour.r, colour.g, colour.b, 0.8});
}

}  // namespace

ShownArea shownArea(const zan::gui::Item& item, double width, double height) {
    ShownArea shown{{0, width}, {0, height}};
    if (item.clipped) {
        shown.x = {std::max(0.0, item.clipX), std::min(width, item.clipX + item.clipW)};
        shown.y = {std::max(0.0, item.clipY), std::min(height, item.clipY + item.clipH)};
    }
    return shown;
}

void Gui::drawItem(PaintBatch& batch, const zan::gui::Item& item, const std::shared_ptr<zan::Instance>& hovered,
                   const ShownArea& shown) const {
    const DrawProperties& look = drawProperties(*item.inst);
    const bool shaded = look.autoButtonColor && item.inst == hovered && look.button;
    drawBackground(batch, item, look, shaded, item.inst == pressed);
    drawStroke(batch, item);
    if (look.imageClass) drawImagePlaceholder(batch, item, look);
    if (look.textClass) drawText(batch, item, shown);
    drawScrollThumb(batch, item, look);
}

void Gui::drawItem(const zan::gui::Item& item, const std::shared_ptr<zan::Instance>& hovered) const {
    constexpr double kWhole = std::numeric_limits<double>::infinity();
    PaintBatch batch;
    drawItem(batch, item, hovered, shownArea(item, kWhole, kWhole));
    batch.draw();
}

}  // namespace guiclient

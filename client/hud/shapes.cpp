/*
 * Turns each shape into an outline that the batch fills as a fan around a given point, or covers
 * with a texture. Texts go to mazeHud instead, in the pixel size styleSize gives. Cutting,
 * measuring and drawing share that size, so a width measured here holds for the text drawn in the
 * same style.
 */
#include "client/hud/shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "client/draw/primitives.h"
#include "client/hud/wrap_chat.h"

namespace social {

namespace {

constexpr int kDiscSegments = 24;

}  // namespace

void roundedBox(PaintBatch& batch, double x, double y, double w, double h, double radius, const PaintColour& colour) {
    batch.fill(guiclient::roundedPath(x, y, w, h, radius), x + w / 2, y + h / 2, colour);
}

void circle(PaintBatch& batch, double cx, double cy, double r, const PaintColour& colour) {
    guiclient::Outline rim(kDiscSegments);
    for (int k = 0; k < kDiscSegments; ++k) {
        // Steps of 15 degrees: k = 6 gives 90 degrees, the point (cx, cy + r). The last point is
        // at 345 degrees, so the first is not repeated.
        const double angle = k * 2 * std::numbers::pi / kDiscSegments;
        rim[static_cast<std::size_t>(k)] = {cx + r * std::cos(angle), cy + r * std::sin(angle)};
    }
    batch.fill(rim, cx, cy, colour);
}

void polygon(PaintBatch& batch, const guiclient::Outline& corners, const PaintColour& colour) {
    // front() of an empty outline would be undefined.
    if (corners.empty()) return;
    batch.fill(corners, corners.front().first, corners.front().second, colour);
}

void picture(PaintBatch& batch, const gl::Texture& texture, double x, double y, double w, double h, double radius) {
    if (!texture) return;
    std::vector<guiclient::PicturePoint> outline;
    if (radius > 0) {
        // Texture coordinates follow each point's place in the rectangle, with v running upwards:
        // for y = 20 and h = 100, a point at 45 gets 1 - 25 / 100 = 0.75. w and h must not be 0
        // here.
        for (const auto& [px, py] : guiclient::roundedPath(x, y, w, h, radius))
            outline.push_back({px, py, (px - x) / w, 1 - (py - y) / h});
    } else {
        outline = {{x, y, 0, 1}, {x + w, y, 1, 1}, {x + w, y + h, 1, 0}, {x, y + h, 0, 0}};
    }
    batch.picture(texture.id(), outline, {1, 1, 1, 1});
}

void friendIcon(PaintBatch& batch, double x, double y) {
    constexpr PaintColour kFriendBlue{0.43, 0.81, 1, 1};
    // The body spans y + 9 to y + 15; the larger head ends at y + 8, which leaves a gap of one
    // pixel.
    batch.fill(guiclient::roundedPath(x, y + 9, 15, 6, 2.5), x + 7.5, y + 12, kFriendBlue);
    circle(batch, x + 4.5, y + 5, 3, kFriendBlue);
    circle(batch, x + 11.5, y + 5, 2.5, kFriendBlue);
}

std::string_view cutToFit(std::string_view text, double maxWidth, TextStyle style) {
    // Every start longer than the one that first passes maxWidth is wider
    // still, so the rest of a long text is never measured.
    text = mazeHud::cutPast(text, maxWidth, styleSize(style));
    // Shorter texts come back whole, even when wider than maxWidth.
    if (text.size() < 2) return text;
    // widths[n] is the width of the first n bytes: with maxWidth 50, widths[5] = 58 and widths[4]
    // = 49, the loop stops at 4.
    const std::vector<double> widths = mazeHud::prefixWidths(text, styleSize(style));
    std::size_t length = text.size();
    while (length >= 2 && widths[length] > maxWidth) --length;
    return text.substr(0, length);
}

void styledText(PaintBatch& batch, double x, double y, std::string_view text, TextStyle style) {
    mazeHud::text(batch, x, y, text, styleSize(style));
}

double styledWidth(std::string_view text, TextStyle style) {
    return mazeHud::textWidth(text, styleSize(style));
}

}  // namespace social

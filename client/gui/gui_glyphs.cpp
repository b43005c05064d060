// The glyphs a frame's GUI text may queue: an allowance the size of the
// window, handed out to the items' text from the topmost item down, the
// text within one clip taking no more than the clip can show.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "client/gui/draw_properties.h"
#include "client/gui/gui.h"

namespace guiclient {

namespace {

// A frame of two glyphs for each cell of the window still draws several
// times a second with software OpenGL.
constexpr double kCellSide = 8;
constexpr double kGlyphsPerCell = 2;

// The glyphs an area of width x height pixels holds: kGlyphsPerCell for
// each cell of it and of a border one cell wide around it, where the
// glyphs that show only in part lie (most of those of a narrow clip).
std::size_t glyphsIn(double width, double height) {
    const auto cells = [](double pixels) { return pixels > 0 ? std::ceil(pixels / kCellSide) + 2 : 0.0; };
    const double glyphs = kGlyphsPerCell * cells(width) * cells(height);
    constexpr double kCountable = 1e18;
    return glyphs < kCountable ? static_cast<std::size_t>(glyphs) : PaintBatch::kAnyGlyphs;
}

}  // namespace

std::size_t glyphAllowance(int width, int height) { return glyphsIn(width, height); }

// The items' text is counted as drawItem queues it, so that each item
// queues exactly its grant when it is drawn with the same shown area. A
// frame whose texts hold no more bytes than their clips' and the frame's
// glyphs (a glyph takes a byte or more) is not counted: nothing could give
// way in it.
std::size_t Gui::grantGlyphs(std::span<const zan::gui::Item> items,
                             const std::function<ShownArea(const zan::gui::Item&)>& shownOf, std::size_t glyphs,
                             std::span<std::size_t> grants) const {
    // What each shown area (an item's clip within the output) has left of
    // the glyphs it holds: items of one clip share it.
    std::map<std::array<double, 4>, std::size_t> areaLeft;
    const auto leftIn = [&](const ShownArea& shown) -> std::size_t& {
        const auto [area, added] = areaLeft.try_emplace({shown.x.from, shown.x.to, shown.y.from, shown.y.to}, 0);
        if (added) area->second = glyphsIn(shown.x.to - shown.x.from, shown.y.to - shown.y.from);
        return area->second;
    };
    std::size_t bytes = 0;
    bool fits = true;
    for (std::size_t i = 0; i < items.size() && fits; ++i) {
        const DrawProperties& look = drawProperties(*items[i].inst);
        if (!look.textClass) continue;
        const ShownArea shown = shownOf(items[i]);
        if (shown.x.from > shown.x.to || shown.y.from > shown.y.to) continue;  // drawn without text
        const std::size_t itemBytes = look.textSource.text.size() + look.textSource.placeholderText.size();
        std::size_t& left = leftIn(shown);
        bytes += itemBytes;
        fits = itemBytes <= left && bytes <= glyphs;
        left -= fits ? itemBytes : 0;
    }
    if (fits) {
        std::fill(grants.begin(), grants.end(), PaintBatch::kAnyGlyphs);
        return glyphs - bytes;
    }

    areaLeft.clear();
    PaintBatch tally(PaintBatch::Use::countGlyphs);
    for (std::size_t i = items.size(); i-- > 0;) {
        grants[i] = 0;
        if (glyphs == 0) continue;
        const ShownArea shown = shownOf(items[i]);
        std::size_t& left = leftIn(shown);
        const std::size_t allowed = std::min(glyphs, left);
        if (allowed == 0) continue;
        tally.allowGlyphs(allowed);
        drawItem(tally, items[i], nullptr, shown);
        grants[i] = allowed - tally.glyphsLeft();
        glyphs -= grants[i];
        left -= grants[i];
    }
    return glyphs;
}

}  // namespace guiclient

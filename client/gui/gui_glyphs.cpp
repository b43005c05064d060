// The glyphs a frame's GUI text may queue: an allowance the size of the
// window, handed out to the items' text from the topmost item down.
#include <algorithm>

#include "client/gui/gui.h"

namespace guiclient {

std::size_t glyphAllowance(int width, int height) {
    // A frame of this many glyphs still draws several times a second with
    // software OpenGL.
    constexpr std::size_t kCellSide = 8;
    constexpr std::size_t kGlyphsPerCell = 2;
    const auto cells = [](int pixels) {
        return (static_cast<std::size_t>(std::max(pixels, 0)) + kCellSide - 1) / kCellSide;
    };
    return kGlyphsPerCell * cells(width) * cells(height);
}

// The items' text is counted as drawItem queues it, so that each item
// queues exactly its grant when it is drawn with the same shown area.
std::size_t Gui::grantGlyphs(std::span<const zan::gui::Item> items,
                             const std::function<ShownArea(const zan::gui::Item&)>& shownOf, std::size_t glyphs,
                             std::span<std::size_t> grants) const {
    PaintBatch tally(PaintBatch::Use::countGlyphs);
    tally.allowGlyphs(glyphs);
    for (std::size_t i = items.size(); i-- > 0;) {
        const std::size_t before = tally.glyphsLeft();
        if (before > 0) drawItem(tally, items[i], nullptr, shownOf(items[i]));
        grants[i] = before - tally.glyphsLeft();
    }
    return tally.glyphsLeft();
}

}  // namespace guiclient

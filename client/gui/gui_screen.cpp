// The screen GUI's frame: the local scripts' step and the screen layout,
// then the drawing of the laid-out items over the world, each within its
// inherited clip, its text within what the frame's glyph allowance grants it.
#include <algorithm>
#include <cmath>
#include <utility>

#include <SDL_opengl.h>

#include "client/draw/primitives.h"
#include "client/gui/gui.h"
#include "gui/layout.h"

namespace guiclient {

namespace {

// One axis of a clip as the start and length, in whole pixels, that the
// scissor takes. The layout's numbers come from a server or a script and may
// lie far outside any window, or be no number, and converting such a double
// to int is undefined: the span is first cut to a range beyond every
// drawable that the GL still takes as it is (nothing for no number). Spans
// within it convert as they are, each truncated.
struct ScissorSpan {
    int start, length;
};

ScissorSpan scissorSpan(double start, double length) {
    constexpr double kLimit = 1 << 15;
    if (std::isnan(start) || std::isnan(length)) return {0, 0};
    if (start < -kLimit) {
        length -= -kLimit - start;  // no number for infinite start and length
        start = -kLimit;
    }
    start = std::min(start, kLimit);
    length = std::isnan(length) ? 0 : std::clamp(length, 0.0, 2 * kLimit);
    return {static_cast<int>(start), static_cast<int>(length)};
}

}  // namespace

void Gui::update(double dt, int width, int height) {
    if (!scriptHost) return;
    scriptHost->tick(dt);
    items = zan::gui::layout(playerGui, width, height, true, false, std::move(items));
    if (focused && focused->destroyed()) focused.reset();
}

void Gui::drawScreen(int width, int height, double now) {
    if (!playerGui) return;
    clock = now;
    const mazeHud::Layer2D layer(width, height);
    const std::shared_ptr<zan::Instance> hot = hoveredObject();
    const auto shownOf = [&](const zan::gui::Item& item) { return shownArea(item, width, height); };
    glyphGrants_.resize(items.size());
    grantGlyphs(items, shownOf, glyphAllowance(width, height), glyphGrants_);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const zan::gui::Item& item = items[i];
        if (item.clipped) {
            const ScissorSpan x = scissorSpan(item.clipX, item.clipW);
            const ScissorSpan y = scissorSpan(height - item.clipY - item.clipH, item.clipH);
            screenBatch.setScissor({true, x.start, y.start, x.length, y.length});
        } else {
            screenBatch.setScissor({});
        }
        screenBatch.allowGlyphs(glyphGrants_[i]);
        drawItem(screenBatch, item, hot, shownOf(item));
    }
    screenBatch.allowGlyphs(PaintBatch::kAnyGlyphs);
    screenBatch.draw();
    glDisable(GL_SCISSOR_TEST);
}

}  // namespace guiclient

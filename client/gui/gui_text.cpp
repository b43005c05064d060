// The text of TextLabel, TextButton and TextBox items: face, size (or the
// largest size that fits, for TextScaled), line breaking, alignment, and the
// caret of the focused TextBox. The lines are broken and measured again only
// when the text, its face, size or wrapping, or the box change; drawing
// queues only the lines, and the glyphs of a line, that can show.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "client/draw/pen.h"
#include "client/gui/draw_properties.h"
#include "client/gui/gui.h"
#include "client/gui/scaled_text.h"
#include "client/gui/wrap_text.h"

namespace guiclient {

namespace {

constexpr double kTextBoxPadding = 4;
constexpr double kBaseline = 0.82;
// A line longer than this many bytes gets a stop every so many bytes, from
// which drawing starts near where the line begins to show.
constexpr std::size_t kStopSpacing = 256;
// A glyph reaches at most this many text sizes beyond its pen position
// and its line's box, so a line or a stretch of one farther outside what
// shows cannot show.
constexpr double kGlyphReach = 2;

// The width of the line as Pen::width measures it, with its stops when it
// is long.
double measureLine(const Pen& pen, std::string_view line, std::vector<TextStop>& stops) {
    stops.clear();
    double width = 0;
    std::size_t nextStop = 0;
    const bool long_ = line.size() > kStopSpacing;
    mazeHud::font::decodeEach(line, [&](int codePoint, std::size_t start, std::size_t) {
        if (long_ && start >= nextStop) {
            stops.push_back({start, width});
            nextStop = start + kStopSpacing;
        }
        width += advance(pen, codePoint);
    });
    return width;
}

// Where in the line, from x on, drawing starts for a stretch that shows
// from `left` on: the last stop far enough left of it (the line's start
// when it has none).
TextStop startFor(const std::vector<TextStop>& stops, double x, double left, double reach) {
    const auto after = std::upper_bound(stops.begin(), stops.end(), left - reach - x,
                                        [](double at, const TextStop& stop) { return at < stop.x; });
    return after == stops.begin() ? TextStop{} : *std::prev(after);
}

// The lines [first, end) of a block of `count` lines from `top`, each
// lineHeight high, that can reach into [shownTop, shownBottom).
std::pair<std::size_t, std::size_t> shownLines(std::size_t count, double top, double lineHeight, double reach,
                                               double shownTop, double shownBottom) {
    const double n = static_cast<double>(count);
    const double first = std::clamp(std::floor((shownTop - reach - top) / lineHeight), 0.0, n);
    const double end = std::clamp(std::ceil((shownBottom + reach - top) / lineHeight), 0.0, n);
    if (!(first < end)) return {0, 0};
    return {static_cast<std::size_t>(first), static_cast<std::size_t>(end)};
}

// The lines of the text (or the placeholder) for the available width, the
// item's height and scale, broken again only when one of them or the text
// source changed since the last time.
const TextLayout& textLayout(DrawProperties& look, bool placeholder, double available, double height,
                             double scale) {
    TextLayout& laid = look.textLayout;
    if (laid.valid && laid.placeholder == placeholder && laid.available == available && laid.height == height &&
        laid.scale == scale)
        return laid;
    const TextSource& source = look.textSource;
    const std::string& text = placeholder ? source.placeholderText : source.text;
    TextBlock block;
    if (source.scaled) {
        block = fitScaledText(text, source.semibold, available, height);
    } else {
        block.size = source.size * scale;
        block.lines = wrapText(text, penFor(source.semibold, block.size), available, source.wrap);
    }
    const Pen pen = penFor(source.semibold, block.size);
    laid.lineWidths.resize(block.lines.size());
    laid.lineStops.resize(block.lines.size());
    for (std::size_t i = 0; i < block.lines.size(); ++i)
        laid.lineWidths[i] = measureLine(pen, block.lines[i], laid.lineStops[i]);
    laid.lines = std::move(block.lines);
    laid.size = block.size;
    laid.placeholder = placeholder;
    laid.available = available;
    laid.height = height;
    laid.scale = scale;
    laid.valid = true;
    return laid;
}

double alignedStart(TextAlign align, double start, double length, double content, double padding) {
    switch (align) {
    case TextAlign::start: return start + padding;
    case TextAlign::end: return start + length - content - padding;
    case TextAlign::centre: break;
    }
    return start + (length - content) / 2;
}

}  // namespace

void Gui::drawText(PaintBatch& batch, const zan::gui::Item& item, const ShownArea& shown) const {
    DrawProperties& look = drawProperties(*item.inst);
    const double transparency = look.textTransparency;
    const double alpha = transparency < 0 ? 1 : transparency > 1 ? 0 : 1 - transparency;
    const bool isTextBox = look.textBox;
    // The caret marks the end of the text and blinks once a second.
    const bool caret = isTextBox && focused == item.inst && clock - std::floor(clock) < 0.6;
    // Text with nowhere to show (on a canvas, where its glyphs would all be
    // smaller than a pixel) is not even broken into lines, unless the caret
    // needs its last line.
    if (!caret && (shown.x.from > shown.x.to || shown.y.from > shown.y.to)) return;
    const bool placeholder = isTextBox && look.textSource.text.empty() && !focused;
    const zan::Color3& colour = placeholder ? look.placeholderColor : look.textColor;
    const double pad = kTextBoxPadding * item.scale;
    const double available = std::max(0.0, isTextBox ? item.w - 2 * pad : item.w);
    const TextLayout& laid = textLayout(look, placeholder, available, item.h, item.scale);
    const Pen pen = penFor(look.textSource.semibold, laid.size);

    const double lineHeight = kLineHeight * laid.size;
    const double blockHeight = static_cast<double>(laid.lines.size()) * lineHeight;
    const double top = alignedStart(look.yAlignment, item.y, item.h, blockHeight, 0);
    const double padX = isTextBox ? pad : 0;
    // Centred lines take no padding.
    const auto lineLeft = [&](double lineWidth) {
        const double padding = look.xAlignment == TextAlign::centre ? 0 : padX;
        return alignedStart(look.xAlignment, item.x, item.w, lineWidth, padding);
    };
    const PaintColour textColour{colour.r, colour.g, colour.b, alpha};
    const double reach = kGlyphReach * laid.size;
    const auto [first, end] = shownLines(laid.lines.size(), top, lineHeight, reach, shown.y.from, shown.y.to);
    for (std::size_t i = first; i < end; ++i) {
        const double left = lineLeft(laid.lineWidths[i]);
        const double lineTop = top + static_cast<double>(i) * lineHeight;
        if (!std::isfinite(left) || !std::isfinite(lineTop)) continue;
        const TextStop start = startFor(laid.lineStops[i], left, shown.x.from, reach);
        const std::string_view line = std::string_view(laid.lines[i]).substr(start.byte);
        batch.text(pen, left + start.x, lineTop + kBaseline * laid.size, line, textColour, shown.x);
    }

    if (caret) {
        const double lineWidth = laid.lineWidths.back();
        const double lineTop = top + static_cast<double>(laid.lines.size() - 1) * lineHeight;
        batch.rectangle(lineLeft(lineWidth) + lineWidth + 1, lineTop + 0.1 * laid.size, 1.5, 0.95 * laid.size,
                        textColour);
    }
}

}  // namespace guiclient

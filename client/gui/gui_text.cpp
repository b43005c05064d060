// The text of TextLabel, TextButton and TextBox items: face, size (or the
// largest size that fits, for TextScaled), line breaking, alignment, and the
// caret of the focused TextBox. The text is broken again only when it, its
// face, size or wrapping, or the box change, by a pass that notes where
// some lines start and that a long text takes some frames to finish; only
// the lines that can show are measured, and drawing queues only those, and
// the glyphs of a line, that can show.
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
// The breaking pass of a changed text goes on by about this many bytes of
// it per frame: a text of ordinary size is broken whole in its first frame,
// one of tens of megabytes over some frames, none of them long.
constexpr std::size_t kBreakBytesPerFrame = std::size_t(8) << 20;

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

// How the text (or the placeholder) is broken for the available width, the
// item's height and scale: made again only when one of them or the text
// source changed since the last time, and its breaking pass carried on by
// one frame's share while it is not complete. A frame that counts its
// glyphs before drawing them (countingOnly, then not) takes one share, so
// that the drawing sees the lines that were counted.
TextLayout& textLayout(DrawProperties& look, bool placeholder, double available, double height, double scale,
                       bool countingOnly) {
    TextLayout& laid = look.textLayout;
    if (!laid.valid || laid.placeholder != placeholder || laid.available != available || laid.height != height ||
        laid.scale != scale) {
        const TextSource& source = look.textSource;
        const std::string& text = placeholder ? source.placeholderText : source.text;
        double breakSize = source.size * scale;
        laid.size = breakSize;
        if (source.scaled) {
            const TextBlock block = fitScaledText(text, source.semibold, available, height);
            laid.size = block.size;
            breakSize = block.breakSize;
        }
        laid.index.reset(text, penFor(source.semibold, breakSize), available, source.wrap || source.scaled);
        laid.drawn.clear();
        laid.lastWidth.reset();
        laid.shareTaken = false;
        laid.placeholder = placeholder;
        laid.available = available;
        laid.height = height;
        laid.scale = scale;
        laid.valid = true;
    }
    if (!laid.index.complete() && !laid.shareTaken) laid.index.advance(kBreakBytesPerFrame);
    laid.shareTaken = countingOnly;
    return laid;
}

// The measured lines [first, end) of the layout's text, kept as the layout's
// drawn lines; those that were drawn last time are not measured again.
const std::vector<MeasuredLine>& measuredLines(TextLayout& laid, std::string_view text, const Pen& pen,
                                               std::size_t first, std::size_t end) {
    std::vector<MeasuredLine>& drawn = laid.drawn;
    if (!drawn.empty() && drawn.front().number == first && drawn.back().number + 1 == end) return drawn;
    const std::size_t keptFirst = drawn.empty() ? 0 : drawn.front().number;
    const std::vector<LinePiece> pieces = laid.index.lines(first, end);
    std::vector<MeasuredLine> measured(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        MeasuredLine& line = measured[i];
        line.number = first + i;
        if (line.number >= keptFirst && line.number - keptFirst < drawn.size()) {
            line = std::move(drawn[line.number - keptFirst]);
            continue;
        }
        line.piece = pieces[i];
        line.width = measureLine(pen, text.substr(line.piece.start, line.piece.end - line.piece.start), line.stops);
    }
    drawn = std::move(measured);
    return drawn;
}

// The width of the layout's last line, measured once.
double lastLineWidth(TextLayout& laid, std::string_view text, const Pen& pen) {
    if (!laid.lastWidth) {
        const std::size_t last = laid.index.count() - 1;
        const LinePiece piece = laid.index.lines(last, last + 1).front();
        laid.lastWidth = pen.width(text.substr(piece.start, piece.end - piece.start));
    }
    return *laid.lastWidth;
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
    TextLayout& laid = textLayout(look, placeholder, available, item.h, item.scale, batch.countsGlyphsOnly());
    const std::string_view text = placeholder ? look.textSource.placeholderText : look.textSource.text;
    const Pen pen = penFor(look.textSource.semibold, laid.size);

    // Until the pass has counted every line, a block placed by its line
    // count shows nothing; one aligned to the top shows the lines counted.
    const bool complete = laid.index.complete();
    if (!complete && look.yAlignment != TextAlign::start) return;
    const std::size_t count = laid.index.count();
    const double lineHeight = kLineHeight * laid.size;
    const double blockHeight = static_cast<double>(count) * lineHeight;
    const double top = alignedStart(look.yAlignment, item.y, item.h, blockHeight, 0);
    const double padX = isTextBox ? pad : 0;
    // Centred lines take no padding.
    const auto lineLeft = [&](double lineWidth) {
        const double padding = look.xAlignment == TextAlign::centre ? 0 : padX;
        return alignedStart(look.xAlignment, item.x, item.w, lineWidth, padding);
    };
    const PaintColour textColour{colour.r, colour.g, colour.b, alpha};
    const double reach = kGlyphReach * laid.size;
    const auto [first, end] = shownLines(count, top, lineHeight, reach, shown.y.from, shown.y.to);
    for (const MeasuredLine& measured : measuredLines(laid, text, pen, first, end)) {
        const double left = lineLeft(measured.width);
        const double lineTop = top + static_cast<double>(measured.number) * lineHeight;
        if (!std::isfinite(left) || !std::isfinite(lineTop)) continue;
        const TextStop start = startFor(measured.stops, left, shown.x.from, reach);
        const std::string_view line = text.substr(start.byte + measured.piece.start,
                                                  measured.piece.end - measured.piece.start - start.byte);
        batch.text(pen, left + start.x, lineTop + kBaseline * laid.size, line, textColour, shown.x);
    }

    if (complete && caret) {
        const double lineWidth = lastLineWidth(laid, text, pen);
        const double lineTop = top + static_cast<double>(count - 1) * lineHeight;
        batch.rectangle(lineLeft(lineWidth) + lineWidth + 1, lineTop + 0.1 * laid.size, 1.5, 0.95 * laid.size,
                        textColour);
    }
}

}  // namespace guiclient

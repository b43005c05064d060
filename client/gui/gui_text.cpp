// The text of TextLabel, TextButton and TextBox items: face, size (or the
// largest size that fits, for TextScaled), line breaking, alignment, and the
// caret of the focused TextBox. The lines are broken again only when the
// text, its face, size or wrapping, or the box change.
#include <algorithm>
#include <cmath>

#include "client/gui/draw_properties.h"
#include "client/gui/gui.h"
#include "client/gui/pen.h"
#include "client/gui/scaled_text.h"
#include "client/gui/wrap_text.h"

namespace guiclient {

namespace {

constexpr double kTextBoxPadding = 4;
constexpr double kBaseline = 0.82;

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
    laid.lineWidths.clear();
    for (const std::string& line : block.lines) laid.lineWidths.push_back(pen.width(line));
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

void Gui::drawText(PaintBatch& batch, const zan::gui::Item& item) const {
    DrawProperties& look = drawProperties(*item.inst);
    const double transparency = look.textTransparency;
    const double alpha = transparency < 0 ? 1 : transparency > 1 ? 0 : 1 - transparency;
    const bool isTextBox = look.textBox;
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
    double left = 0, lineWidth = 0, lineTop = top;
    const PaintColour textColour{colour.r, colour.g, colour.b, alpha};
    for (std::size_t i = 0; i < laid.lines.size(); ++i) {
        lineWidth = laid.lineWidths[i];
        // Centred lines take no padding.
        left = alignedStart(look.xAlignment, item.x, item.w, lineWidth,
                            look.xAlignment == TextAlign::centre ? 0 : padX);
        lineTop = top + static_cast<double>(i) * lineHeight;
        batch.text(pen, left, lineTop + kBaseline * laid.size, laid.lines[i], textColour);
    }

    // The caret marks the end of the text and blinks once a second.
    const bool caretShown = clock - std::floor(clock) < 0.6;
    if (isTextBox && focused == item.inst && caretShown)
        batch.rectangle(left + lineWidth + 1, lineTop + 0.1 * laid.size, 1.5, 0.95 * laid.size, textColour);
}

}  // namespace guiclient

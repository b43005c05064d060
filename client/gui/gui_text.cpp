// The text of TextLabel, TextButton and TextBox items: face, size (or the
// largest size that fits, for TextScaled), line breaking, alignment, and the
// caret of the focused TextBox.
#include <algorithm>
#include <cmath>

#include "client/gui/gui.h"
#include "client/gui/pen.h"
#include "client/gui/scaled_text.h"
#include "client/gui/wrap_text.h"
#include "gui/gui_numbers.h"

namespace guiclient {

namespace {

constexpr double kSmallestTextSize = 4;
constexpr double kLargestTextSize = 200;
constexpr double kTextBoxPadding = 4;
constexpr double kBaseline = 0.82;

bool isSemibold(const zan::Instance& inst) {
    const std::string font = inst.string("Font", "SourceSans");
    if (font.find("Bold") != std::string::npos || font.find("Semibold") != std::string::npos) return true;
    return inst.boolean("TextBold", false);
}

}  // namespace

void Gui::drawText(PaintBatch& batch, const zan::gui::Item& item) const {
    const zan::Instance& inst = *item.inst;
    std::string text = inst.string("Text", "");
    zan::Color3 colour = inst.color("TextColor3", {0.1, 0.1, 0.1});
    const double transparency = zan::gui::readNumber(inst, "TextTransparency", 0);
    const double alpha = transparency < 0 ? 1 : transparency > 1 ? 0 : 1 - transparency;
    const bool isTextBox = inst.className() == "TextBox";
    if (isTextBox && text.empty() && !focused) {
        text = inst.string("PlaceholderText", "");
        colour = inst.color("PlaceholderColor3", {0.7, 0.7, 0.7});
    }
    const bool bold = isSemibold(inst);
    const bool wrap = inst.boolean("TextWrapped", false) || inst.boolean("MultiLine", false);
    const double pad = kTextBoxPadding * item.scale;
    const double available = std::max(0.0, isTextBox ? item.w - 2 * pad : item.w);

    TextBlock block;
    if (inst.boolean("TextScaled", false)) {
        block = fitScaledText(text, bold, available, item.h);
    } else {
        block.size =
            std::clamp(zan::gui::readNumber(inst, "TextSize", 14), kSmallestTextSize, kLargestTextSize) * item.scale;
    }
    const Pen pen = penFor(bold, block.size);
    if (!inst.boolean("TextScaled", false)) block.lines = wrapText(text, pen, available, wrap);

    const double lineHeight = kLineHeight * block.size;
    const double blockHeight = static_cast<double>(block.lines.size()) * lineHeight;
    const std::string yAlignment = inst.string("TextYAlignment", "Center");
    const double top = yAlignment == "Top"      ? item.y
                       : yAlignment == "Bottom" ? item.y + item.h - blockHeight
                                                : item.y + (item.h - blockHeight) / 2;
    const std::string xAlignment = inst.string("TextXAlignment", "Center");
    const double padX = isTextBox ? pad : 0;
    double left = 0, lineWidth = 0, lineTop = top;
    const PaintColour textColour{colour.r, colour.g, colour.b, alpha};
    for (std::size_t i = 0; i < block.lines.size(); ++i) {
        lineWidth = pen.width(block.lines[i]);
        left = xAlignment == "Left"    ? item.x + padX
               : xAlignment == "Right" ? item.x + item.w - lineWidth - padX
                                       : item.x + (item.w - lineWidth) / 2;
        lineTop = top + static_cast<double>(i) * lineHeight;
        batch.text(pen, left, lineTop + kBaseline * block.size, block.lines[i], textColour);
    }

    // The caret marks the end of the text and blinks once a second.
    const bool caretShown = clock - std::floor(clock) < 0.6;
    if (isTextBox && focused == item.inst && caretShown)
        batch.rectangle(left + lineWidth + 1, lineTop + 0.1 * block.size, 1.5, 0.95 * block.size, textColour);
}

}  // namespace guiclient

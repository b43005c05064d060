// The text of TextLabel, TextButton and TextBox items: face, size (or the
// largest size that fits, for TextScaled), line breaking, alignment, and the
// caret of the focused TextBox.
#include <algorithm>
#include <cmath>

#include "client/draw/primitives.h"
#include "client/gui/gui.h"
#include "client/gui/pen.h"
#include "client/gui/wrap_text.h"
#include "gui/gui_numbers.h"

namespace guiclient {

namespace {

constexpr double kSmallestTextSize = 4;
constexpr double kLargestTextSize = 200;
constexpr double kTextBoxPadding = 4;
constexpr double kLineHeight = 1.15;
constexpr double kBaseline = 0.82;
// TextScaled tries sizes from at most kLargestScaledStart down by
// kScaledStep, for at most kScaledTries sizes and not below kSmallestScaled.
constexpr double kLargestScaledStart = 100;
constexpr double kScaledStep = 0.9;
constexpr int kScaledTries = 24;
constexpr double kSmallestScaled = 6;

bool isSemibold(const zan::Instance& inst) {
    const std::string font = inst.string("Font", "SourceSans");
    if (font.find("Bold") != std::string::npos || font.find("Semibold") != std::string::npos) return true;
    return inst.boolean("TextBold", false);
}

struct Block {
    double size = 0;
    std::vector<std::string> lines;
};

// The most lines of the size that fit the height, or all there can be
// when none would stop the wrapping early.
std::size_t linesThatFit(double size, double height) {
    const double fit = std::floor(height / (size * kLineHeight));
    if (!(fit >= 0)) return 0;
    if (fit > 1e9) return std::size_t(-2);
    auto lines = static_cast<std::size_t>(fit);
    while (lines > 0 && static_cast<double>(lines) * size * kLineHeight > height) --lines;
    while (static_cast<double>(lines + 1) * size * kLineHeight <= height) ++lines;
    return lines;
}

// The largest size that fits the text, wrapped at spaces, into width x
// height; when none does, the last lines tried at the next smaller size.
// A try that is not the last stops breaking lines once they cannot fit.
Block scaledBlock(const std::string& text, bool bold, double width, double height) {
    Block block;
    double size = std::min(height, kLargestScaledStart);
    for (int tries = 1;; ++tries) {
        const Pen pen = penFor(bold, size);
        const bool last = tries == kScaledTries || size * kScaledStep < kSmallestScaled;
        block.lines = last ? wrapText(text, pen, width, true)
                           : wrapText(text, pen, width, true, linesThatFit(size, height));
        double widest = 0;
        for (const std::string& line : block.lines) widest = std::max(widest, pen.width(line));
        block.size = size;
        if (widest <= width && static_cast<double>(block.lines.size()) * size * kLineHeight <= height) return block;
        size *= kScaledStep;
        block.size = size;
        if (last) return block;
    }
}

}  // namespace

void Gui::drawText(const zan::gui::Item& item) const {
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

    Block block;
    if (inst.boolean("TextScaled", false)) {
        block = scaledBlock(text, bold, available, item.h);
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
    std::vector<TextRun> runs;
    runs.reserve(block.lines.size());
    for (std::size_t i = 0; i < block.lines.size(); ++i) {
        lineWidth = pen.width(block.lines[i]);
        left = xAlignment == "Left"    ? item.x + padX
               : xAlignment == "Right" ? item.x + item.w - lineWidth - padX
                                       : item.x + (item.w - lineWidth) / 2;
        lineTop = top + static_cast<double>(i) * lineHeight;
        runs.push_back({left, lineTop + kBaseline * block.size, block.lines[i]});
    }
    drawStrings(pen, runs, colour.r, colour.g, colour.b, alpha);

    // The caret marks the end of the text and blinks once a second.
    const bool caretShown = clock - std::floor(clock) < 0.6;
    if (isTextBox && focused == item.inst && caretShown)
        mazeHud::rectangle(left + lineWidth + 1, lineTop + 0.1 * block.size, 1.5, 0.95 * block.size, colour.r,
                           colour.g, colour.b, alpha);
}

}  // namespace guiclient

#include "client/gui/scaled_text.h"

#include <algorithm>
#include <cmath>

#include "client/draw/pen.h"
#include "client/gui/wrap_text.h"

namespace guiclient {

namespace {

// TextScaled tries sizes from at most kLargestScaledStart down by
// kScaledStep, for at most kScaledTries sizes and not below kSmallestScaled.
constexpr double kLargestScaledStart = 100;
constexpr double kScaledStep = 0.9;
constexpr int kScaledTries = 24;
constexpr double kSmallestScaled = 6;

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

}  // namespace

TextBlock fitScaledText(const std::string& text, bool bold, double width, double height) {
    // A try stops breaking lines once they cannot fit.
    TextBlock block;
    double size = firstScaledSize(height);
    for (int tries = 1;; ++tries) {
        const Pen pen = penFor(bold, size);
        const bool last = tries == kScaledTries || size * kScaledStep < kSmallestScaled;
        block.lines = wrapText(text, pen, width, true, linesThatFit(size, height));
        double widest = 0;
        for (const std::string& line : block.lines) widest = std::max(widest, pen.width(line));
        block.size = size;
        block.breakSize = size;
        if (widest <= width && static_cast<double>(block.lines.size()) * size * kLineHeight <= height) return block;
        size *= kScaledStep;
        block.size = size;
        if (last) return block;
    }
}

double firstScaledSize(double height) { return std::min(height, kLargestScaledStart); }

}  // namespace guiclient

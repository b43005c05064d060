/*
 * Turns a wanted text size into an atlas and a scale, and measures text by adding up the atlas's
 * advances times that scale. Measuring and cutting share advance, so they agree on every
 * character.
 */
#include "client/draw/pen.h"

#include <algorithm>
#include <cmath>

namespace guiclient {

double advance(const Pen& pen, int codePoint) {
    return pen.atlas->glyphs[codePoint - mazeHud::font::kFirstCodePoint].xadvance * pen.scale;
}

double Pen::width(std::string_view text) const {
    double sum = 0;
    mazeHud::font::decodeEach(text, [&](int codePoint, std::size_t, std::size_t) { sum += advance(*this, codePoint); });
    return sum;
}

std::string_view cutPast(const Pen& pen, std::string_view text, double maxWidth) {
    return text.substr(
        0, mazeHud::font::lengthPast(text, maxWidth, [&pen](int codePoint) { return advance(pen, codePoint); }));
}

Pen penFor(bool bold, double size) {
    // Held before the conversion, so that no size converts out of range.
    const double held = std::isnan(size) ? kSmallestAtlasSize
                                         : std::clamp(size, double(kSmallestAtlasSize), double(kLargestAtlasSize));
    const double rounded = std::round(held);
    const int pixels = static_cast<int>(rounded);
    // The scale uses the size asked, not the held one: 60 gives the 40 pixel atlas at 1.5, and 4
    // gives the 8 pixel atlas at 0.5.
    return {&mazeHud::font::atlas(bold, pixels), size / pixels};
}

}  // namespace guiclient

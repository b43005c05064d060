#pragma once
// The text pen of the GUI and the overlays: a baked font atlas and the factor from its pixels to
// output pixels, so that one atlas draws text of any size near its own.
#include <string_view>

#include "client/draw/font.h"

namespace guiclient {

// GUI text is drawn from atlases of these sizes, scaled to the size wanted.
inline constexpr int kSmallestAtlasSize = 8;
inline constexpr int kLargestAtlasSize = 40;

struct Pen {
    const mazeHud::font::Atlas* atlas = nullptr;  // not owned; see mazeHud::font::atlas for how long it lives
    double scale = 1;                             // output pixels per atlas pixel

    // The sum of the advances of the text's decoded code points, in output
    // pixels; 0 for an empty text.
    double width(std::string_view text) const;
};

// The text up to and including its first character that ends more than
// maxWidth from the text's start with the pen (all of it when it is no
// wider), measuring nothing past it: see mazeHud::cutPast.
std::string_view cutPast(const Pen& pen, std::string_view text, double maxWidth);

// The pen for text of `size` output pixels in the face: the atlas of the
// size rounded to a whole number (halves away from zero) and held to 8..40,
// scaled by size over that atlas size.
Pen penFor(bool bold, double size);

// The advance of one decoded code point (32..255), in output pixels.
double advance(const Pen& pen, int codePoint);

}  // namespace guiclient

#pragma once
// The client's simple 2D drawing: text in one fixed colour from the font
// atlases, its width, filled rectangles, and the global opacity they share.
// All of it draws in the current 2D projection (pixels, y downwards) and needs
// the OpenGL context current.
#include <string_view>
#include <vector>

namespace mazeHud {

// Multiplies the alpha of everything drawn here (and of the overlays' own
// drawing); faders set it while they draw and put it back to 1 afterwards.
extern double alphaScale;

// Draws the text with its top-left corner at (x, y). 12 px uses the regular
// face, 16 px and larger the semibold one.
void text(double x, double y, std::string_view text, int pixelSize);

// The distance the pen of `text` travels for the same text and size.
double textWidth(std::string_view text, int pixelSize);

// The widths of every start of the text: element n is textWidth of its
// first n bytes (cut wherever that falls), for n from 0 to the text's
// length. One pass over the text.
std::vector<double> prefixWidths(std::string_view text, int pixelSize);

// Fills (x, y)-(x + width, y + height) with the colour; no other state changes.
void rectangle(double x, double y, double width, double height, double r, double g, double b, double a);

}  // namespace mazeHud

#pragma once
// The client's simple 2D drawing: text in one fixed colour from the font
// atlases, its width, filled rectangles, and the global opacity they share.
// All of it draws in the current 2D projection (pixels, y downwards) and needs
// the OpenGL context current.
#include <string_view>
#include <vector>

#include "client/draw/glyph_batch.h"

namespace mazeHud {

// Multiplies the alpha of everything drawn here (and of the overlays' own
// drawing); faders set it while they draw and put it back to 1 afterwards.
extern double alphaScale;

// Queues the text with its top-left corner at (x, y) for the frame's glyph
// batch. 12 px uses the regular face, 16 px and larger the semibold one.
// Queued text is drawn by flushText (rectangle calls it first, so that text
// and rectangles keep their order), in the matrices and scissor current
// then: whoever changes those, or draws otherwise over text, flushes first.
void text(double x, double y, std::string_view text, int pixelSize);

// Draws the queued text of every caller: one draw per atlas texture.
void flushText();

// The batch that text queues into, for pens with colours of their own.
GlyphBatch& glyphBatch();

// The distance the pen of `text` travels for the same text and size.
double textWidth(std::string_view text, int pixelSize);

// The text up to and including its first character that ends more than
// maxWidth from the text's start (all of it when it is no wider): what can
// show of a text drawn into a space that wide, such as what is left of the
// window right of where it starts. Measures nothing past that character.
std::string_view cutPast(std::string_view text, double maxWidth, int pixelSize);

// The widths of every start of the text: element n is textWidth of its
// first n bytes (cut wherever that falls), for n from 0 to the text's
// length. One pass over the text.
std::vector<double> prefixWidths(std::string_view text, int pixelSize);

// Starts 2D drawing over the whole width x height window: draws the queued
// text first, then sets pixel coordinates with y downwards, blending on and
// no depth test, texturing, culling or scissor.
void begin2D(int width, int height);

// Fills (x, y)-(x + width, y + height) with the colour, after drawing the
// queued text; no other state changes.
void rectangle(double x, double y, double width, double height, double r, double g, double b, double a);

}  // namespace mazeHud

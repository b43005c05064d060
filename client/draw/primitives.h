#pragma once
// The client's simple 2D drawing: text in one fixed colour from the font
// atlases, its width, filled rectangles and other immediate-mode primitives
// drawn over the queued text, the 2D layers that they are drawn in, and the
// global opacity they share. All of it draws in the current 2D projection
// (pixels, y downwards) and needs the OpenGL context current.
#include <string_view>
#include <vector>

#include "client/draw/glyph_batch.h"

namespace mazeHud {

// Multiplies the alpha of everything drawn here (and of the overlays' own
// drawing); faders set it through an Opacity while they draw.
extern double alphaScale;

// alphaScale set to a value for as long as this lives, then given back the
// value it had before. A fade inside another passes alphaScale times its own.
class Opacity {
public:
    explicit Opacity(double value) : before_(alphaScale) { alphaScale = value; }
    ~Opacity() { alphaScale = before_; }
    Opacity(const Opacity&) = delete;
    Opacity& operator=(const Opacity&) = delete;

private:
    double before_;
};

// Queues the text with its top-left corner at (x, y) for the frame's glyph
// batch, in the matrices, scissor and depth test current now, wherever those
// are when it is drawn. 12 px uses the regular face, 16 px and larger the
// semibold one. Whatever else draws over it draws the queued text first
// (rectangle, Immediate, the GUI's paint batch), so that text keeps its place
// in the drawing order; a Layer2D draws it at the latest when it ends.
void text(double x, double y, std::string_view text, int pixelSize);

// Draws the queued text of every caller now: one draw per atlas texture and
// placement (see GlyphBatch::draw).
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

// A 2D layer over the whole width x height window, such as an overlay or a
// dialog: from its start, pixel coordinates with y downwards, blending on
// and no depth test, texturing, culling or scissor; when it ends, the text
// queued so far has been drawn. The state it set is left as it is then.
class Layer2D {
public:
    Layer2D(int width, int height);
    ~Layer2D();
    Layer2D(const Layer2D&) = delete;
    Layer2D& operator=(const Layer2D&) = delete;
};

// Immediate-mode primitives over what was drawn before: it draws the queued
// text, then begins primitives of the glBegin mode; its end calls glEnd.
// Colours, textures and other state are set before it; drawing the text
// leaves them as they were.
class Immediate {
public:
    explicit Immediate(unsigned mode);
    ~Immediate();
    Immediate(const Immediate&) = delete;
    Immediate& operator=(const Immediate&) = delete;
};

// Fills (x, y)-(x + width, y + height) with the colour, after drawing the
// queued text; no other state changes.
void rectangle(double x, double y, double width, double height, double r, double g, double b, double a);

}  // namespace mazeHud

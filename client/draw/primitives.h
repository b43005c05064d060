#pragma once
// The overlays' 2D drawing: text in one fixed colour from the font
// atlases and its width, and the 2D layers that the overlays paint on
// through a paint batch, with the opacity and the text queue they share.
// All of it draws in the current 2D projection (pixels, y downwards) and
// needs the OpenGL context current.
#include <string_view>
#include <vector>

#include "client/draw/opacity.h"
#include "client/draw/paint_batch.h"
#include "client/draw/text_queue.h"

namespace mazeHud {

// Queues the text with its top-left corner at (x, y) for the frame's glyph
// batch, in the matrices, scissor and depth test current now, wherever those
// are when it is drawn: text placed in depth, such as a chat bubble's. 12 px
// uses the regular face, 16 px and larger the semibold one. A paint batch
// that draws over it draws the queued text first, so that text keeps its
// place in the drawing order; a Layer2D draws it at the latest when it ends.
void text(double x, double y, std::string_view text, int pixelSize);

// The same text, in the same colour and on the same pixels, added to the
// batch in paint order with its shapes.
void text(guiclient::PaintBatch& batch, double x, double y, std::string_view text, int pixelSize);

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
// and no depth test, texturing, culling or scissor. The overlays paint on
// its batch; when it ends, what was painted and the text queued so far have
// been drawn, in order. A drawing that changes the matrices draws the batch
// first, and again before it puts them back. The state the layer set is
// left as it is then.
class Layer2D {
public:
    Layer2D(int width, int height);
    ~Layer2D();
    Layer2D(const Layer2D&) = delete;
    Layer2D& operator=(const Layer2D&) = delete;

    // One batch shared by every layer, so that its storage is kept from
    // frame to frame; a layer inside another draws what the outer one
    // painted before it, still in order.
    guiclient::PaintBatch& batch() const;
};

}  // namespace mazeHud

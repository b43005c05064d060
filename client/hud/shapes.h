#pragma once
// The overlays' drawing helpers beside the text and shapes of the paint
// batch: rounded boxes, discs, polygons, pictures, the friend icon and texts
// cut to fit. Each adds to the batch, in paint order; every alpha is
// multiplied by mazeHud::alphaScale as it is added.
#include <string_view>

#include "client/draw/outline.h"
#include "client/draw/paint_batch.h"
#include "client/draw/texture.h"
#include "client/hud/wrap_chat.h"

namespace social {

using guiclient::PaintBatch;
using guiclient::PaintColour;

// A filled rounded rectangle, fanned around its centre.
void roundedBox(PaintBatch& batch, double x, double y, double w, double h, double radius, const PaintColour& colour);

// A disc of 24 segments.
void circle(PaintBatch& batch, double cx, double cy, double r, const PaintColour& colour);

// A convex polygon, fanned from its first corner.
void polygon(PaintBatch& batch, const guiclient::Outline& corners, const PaintColour& colour);

// The texture in the rectangle, its first stored row along the bottom edge,
// rounded when radius > 0; nothing for an empty handle.
void picture(PaintBatch& batch, const gl::Texture& texture, double x, double y, double w, double h, double radius);

// Two small heads over a body, top-left near (x, y).
void friendIcon(PaintBatch& batch, double x, double y);

// The text with its last bytes removed while it is at least 2 bytes long
// and wider than maxWidth in the style. Reads the text only up to its first
// character that ends past maxWidth.
std::string_view cutToFit(std::string_view text, double maxWidth, TextStyle style);

// The text in the style with its top-left corner at (x, y).
void styledText(PaintBatch& batch, double x, double y, std::string_view text, TextStyle style);

// The width of the text in the style.
double styledWidth(std::string_view text, TextStyle style);

}  // namespace social

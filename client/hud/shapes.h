#pragma once
// The overlays' drawing helpers beside the text and rectangles of the draw
// library and the GUI's outlines: discs, pictures, the friend icon and texts
// cut to fit. Current 2D projection, OpenGL context current; every alpha is
// multiplied by mazeHud::alphaScale. Each draws the queued text first, so
// that text and shapes keep their order.
#include <string_view>

#include "client/draw/texture.h"
#include "client/hud/wrap_chat.h"

namespace social {

// A filled rounded rectangle, fanned around its centre.
void roundedBox(double x, double y, double w, double h, double radius, double r, double g, double b, double a);

// A disc of 24 segments.
void circle(double cx, double cy, double r, double red, double green, double blue, double alpha);

// The texture in the rectangle, its first stored row along the bottom edge,
// rounded when radius > 0; nothing for an empty handle.
void picture(const gl::Texture& texture, double x, double y, double w, double h, double radius);

// Two small heads over a body, top-left near (x, y).
void friendIcon(double x, double y);

// The text with its last bytes removed while it is at least 2 bytes long
// and wider than maxWidth in the style. Reads the text only up to its first
// character that ends past maxWidth.
std::string_view cutToFit(std::string_view text, double maxWidth, TextStyle style);

// Draws the text in the style with its top-left corner at (x, y).
void styledText(double x, double y, std::string_view text, TextStyle style);

// The width of the text in the style.
double styledWidth(std::string_view text, TextStyle style);

}  // namespace social

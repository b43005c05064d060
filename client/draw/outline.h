#pragma once
// Rounded-rectangle outlines, shared by the GUI and the overlays' panels and
// buttons.
#include <utility>
#include <vector>

namespace guiclient {

// A closed outline: the last point joins the first.
using Outline = std::vector<std::pair<double, double>>;

inline constexpr std::size_t kRoundedPathPoints = 28;

// The radius the corners of a w x h rectangle are rounded to for the
// radius asked: min(min(w, h) / 2, max(radius, 0)).
double heldRadius(double w, double h, double radius);

// The outline of the rectangle (x, y, w, h) with corners rounded to
// heldRadius(w, h, radius): always 28 points, seven per quarter
// circle, clockwise on screen from the top edge's right end. With a radius
// of 0 each corner's seven points coincide.
Outline roundedPath(double x, double y, double w, double h, double radius);

}  // namespace guiclient

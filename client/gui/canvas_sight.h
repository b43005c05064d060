#pragma once
// What the camera shows of a canvas placed in the world, in the canvas's
// own pixels: the part of the canvas inside the view (its face seen through
// the window, between the near and far planes), and of that the part where
// text of a given size has glyphs of a pixel or more on screen. A canvas of
// a quarter million pixels per stud, seen whole, holds glyphs far smaller
// than a pixel, which need no drawing one by one: its text costs what the
// window can show of it, not what the canvas holds.
#include <array>
#include <cstddef>

#include "client/gui/gui.h"
#include "core/value.h"
#include "gui/surface.h"

namespace guiclient {

// The camera's view of the world through a window windowHeight pixels high:
// forward, right and up are of unit length and at right angles; the view
// reaches tanHalfWidth and tanHalfHeight to either side at a depth of 1.
struct ViewVolume {
    zan::Vec3 eye, forward, right, up;
    double tanHalfWidth = 0, tanHalfHeight = 0;
    int windowHeight = 0;

    // Whether the four corners all lie beyond one side of the view (behind
    // the near plane, past the far plane, or off one edge of the window), so
    // that no part of the convex quad they make can show.
    bool hides(const std::array<zan::Vec3, 4>& corners) const;
};

class CanvasSight {
public:
    CanvasSight(const zan::gui::Surface& canvas, const ViewVolume& view);

    // The box, in canvas pixels, around the part of the canvas that the
    // window shows (a pixel's width beyond its edges included) and where a
    // text size of `size` canvas pixels is a pixel or more on screen;
    // empty (its spans run from +infinity to -infinity) when there is none.
    ShownArea forText(double size) const;

private:
    // a * px + b * py + c over the canvas pixels (px, py).
    struct Linear {
        double a = 0, b = 0, c = 0;
        double at(double px, double py) const { return a * px + b * py + c; }
    };
    struct Point {
        double x = 0, y = 0;
    };
    // A convex polygon: the canvas's four corners, cut by at most the six
    // sides of the view and the depth a text size reaches, each cut adding
    // at most one corner.
    struct Polygon {
        std::array<Point, 11> corners;
        std::size_t count = 0;
    };

    // The part of the polygon where the function is 0 or more.
    static Polygon cut(const Polygon& polygon, const Linear& keep);

    Polygon inView_;             // the canvas inside the view
    Linear depth_;               // distance from the eye along the view direction
    // Text of size s has glyphs of a pixel or more on screen nowhere
    // deeper than s times this.
    double depthPerTextSize_ = 0;
};

}  // namespace guiclient

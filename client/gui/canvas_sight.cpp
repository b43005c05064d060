#include "client/gui/canvas_sight.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "client/draw/lens.h"
#include "gui/vec_math.h"

namespace guiclient {

using zan::Vec3;
using zan::gui::dot;
using zan::gui::length;
using zan::gui::minus;

bool ViewVolume::hides(const std::array<Vec3, 4>& corners) const {
    int near = 0, far = 0, left = 0, rightSide = 0, below = 0, above = 0;
    for (const Vec3& corner : corners) {
        const Vec3 d = minus(corner, eye);
        const double z = dot(d, forward), x = dot(d, right), y = dot(d, up);
        near += z < lens::kNear;
        far += z > lens::kFar;
        left += x < -z * tanHalfWidth;
        rightSide += x > z * tanHalfWidth;
        below += y < -z * tanHalfHeight;
        above += y > z * tanHalfHeight;
    }
    return near == 4 || far == 4 || left == 4 || rightSide == 4 || below == 4 || above == 4;
}

CanvasSight::CanvasSight(const zan::gui::Surface& canvas, const ViewVolume& view) {
    // A canvas pixel is a step of uAxis / width or vAxis / height in the
    // world, so the eye's coordinates of a canvas point are linear in its pixels.
    const auto along = [&](Vec3 axis) {
        return Linear{dot(canvas.uAxis, axis) / canvas.width, dot(canvas.vAxis, axis) / canvas.height,
                      dot(minus(canvas.origin, view.eye), axis)};
    };
    depth_ = along(view.forward);
    const Linear x = along(view.right), y = along(view.up);
    // The window's edges, moved out by a pixel.
    const double tanPerPixel = 2 * view.tanHalfHeight / view.windowHeight;
    const double halfWidth = view.tanHalfWidth + tanPerPixel, halfHeight = view.tanHalfHeight + tanPerPixel;
    const auto edge = [&](const Linear& across, double side, double half) {
        return Linear{half * depth_.a + side * across.a, half * depth_.b + side * across.b,
                      half * depth_.c + side * across.c};
    };
    const Linear sides[] = {
        {depth_.a, depth_.b, depth_.c - lens::kNear},
        {-depth_.a, -depth_.b, lens::kFar - depth_.c},
        edge(x, 1, halfWidth),
        edge(x, -1, halfWidth),
        edge(y, 1, halfHeight),
        edge(y, -1, halfHeight),
    };
    inView_.corners[0] = {0, 0};
    inView_.corners[1] = {canvas.width, 0};
    inView_.corners[2] = {canvas.width, canvas.height};
    inView_.corners[3] = {0, canvas.height};
    inView_.count = 4;
    for (const Linear& side : sides) inView_ = cut(inView_, side);

    // A step of length l in the world at a point of depth z is at most
    // l * f / z * sqrt(1 + tx^2 + ty^2) pixels on screen, f being the
    // window's pixels per unit of tangent and (tx, ty) the tangents of the
    // point's direction from the view's axis, at most those of the window's
    // edges; a text size spans at most the longer of the two canvas pixel
    // steps times the size.
    const double worldPerPixel =
        std::max(length(canvas.uAxis) / canvas.width, length(canvas.vAxis) / canvas.height);
    const double windowPerTangent = view.windowHeight / (2 * view.tanHalfHeight);
    const double slant = std::sqrt(1 + halfWidth * halfWidth + halfHeight * halfHeight);
    depthPerTextSize_ = worldPerPixel * windowPerTangent * slant;
}

ShownArea CanvasSight::forText(double size) const {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const Polygon shown = cut(inView_, {-depth_.a, -depth_.b, size * depthPerTextSize_ - depth_.c});
    ShownArea box{{kInfinity, -kInfinity}, {kInfinity, -kInfinity}};
    for (std::size_t i = 0; i < shown.count; ++i) {
        const Point& p = shown.corners[i];
        box.x = {std::min(box.x.from, p.x), std::max(box.x.to, p.x)};
        box.y = {std::min(box.y.from, p.y), std::max(box.y.to, p.y)};
    }
    return box;
}

CanvasSight::Polygon CanvasSight::cut(const Polygon& polygon, const Linear& keep) {
    Polygon kept;
    // Rounding can make a nearly flat polygon cross the line more than
    // twice; the corners past the room are dropped then.
    const auto add = [&kept](Point corner) {
        if (kept.count < kept.corners.size()) kept.corners[kept.count++] = corner;
    };
    for (std::size_t i = 0; i < polygon.count; ++i) {
        const Point p = polygon.corners[i], q = polygon.corners[(i + 1) % polygon.count];
        const double fp = keep.at(p.x, p.y), fq = keep.at(q.x, q.y);
        if (fp >= 0) add(p);
        if ((fp >= 0) != (fq >= 0)) {
            const double t = fp / (fp - fq);
            add({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t});
        }
    }
    return kept;
}

}  // namespace guiclient

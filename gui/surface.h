#pragma once
// A SurfaceGui's canvas on one face of its world part: where it lies, from
// where it shows, which canvas pixel a ray meets, and its items laid out in
// canvas pixels.
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "core/instance.h"
#include "core/value.h"
#include "gui/item.h"

namespace zan::gui {

struct Surface {
    Vec3 origin;  // world position of the canvas's top-left corner
    Vec3 uAxis;   // left edge to right edge, the full width
    Vec3 vAxis;   // top edge to bottom edge, the full height
    Vec3 normal;  // unit normal, towards the side the canvas shows on
    double width = 0, height = 0;  // canvas size in pixels

    // Whether the canvas faces the eye and its centre is within maxDistance
    // of it (any distance when maxDistance is 0 or less).
    bool visibleFrom(Vec3 eye, double maxDistance) const;
    // The canvas pixel where the ray meets the canvas's plane from the front,
    // not limited to the canvas; t is set to the ray parameter there.
    std::optional<Vec2> intersect(Vec3 rayOrigin, Vec3 direction, double& t) const;
};

// The canvas of the SurfaceGui on its Face of a part with that position,
// size and rotation (degrees); empty when disabled or degenerate.
std::optional<Surface> surface(const Instance& surfaceGui, Vec3 position, Vec3 size, Vec3 rotation);

// The SurfaceGui's GUI objects laid out on a canvas of the given size, in
// canvas pixels, without those wholly outside it. itemsBefore is how many
// items other canvases of the same frame have: all of them share one item
// limit (see kMaxItems).
std::vector<Item> surfaceLayout(const std::shared_ptr<Instance>& surfaceGui, Vec2 canvasSize, bool writeBack,
                                std::size_t itemsBefore = 0);

// The part the SurfaceGui shows on: its live Adornee, else its parent, when
// that is a BasePart that is not destroyed.
std::shared_ptr<Instance> surfacePart(const Instance& surfaceGui);

// World vectors: the rotation of a part (degrees about X, Y, Z), applied to a
// part-space vector (Z first, then X, then Y) and undone.
Vec3 rotateByPart(Vec3 v, Vec3 rotationDegrees);
Vec3 unrotateByPart(Vec3 v, Vec3 rotationDegrees);

}  // namespace zan::gui

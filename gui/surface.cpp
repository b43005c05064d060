/*
 * Places a GUI canvas on one face of a box-shaped part and lays out its items. surface builds the
 * plane in world space: a corner, two edge vectors as long as the face, an outward normal and the
 * canvas size in pixels. The Surface methods then use that plane to test visibility and to turn a
 * ray into a canvas position. surfaceLayout runs the shared layout walk on a canvas of the given
 * size, and surfacePart finds the part that carries it.
 */
#include "gui/surface.h"

#include <cmath>

#include "gui/layout.h"
#include "gui/vec_math.h"

namespace zan::gui {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

Vec3 aboutX(Vec3 v, double a) {
    return {v.x, v.y * std::cos(a) - v.z * std::sin(a), v.y * std::sin(a) + v.z * std::cos(a)};
}
Vec3 aboutY(Vec3 v, double a) {
    return {v.x * std::cos(a) + v.z * std::sin(a), v.y, -v.x * std::sin(a) + v.z * std::cos(a)};
}
Vec3 aboutZ(Vec3 v, double a) {
    return {v.x * std::cos(a) - v.y * std::sin(a), v.x * std::sin(a) + v.y * std::cos(a), v.z};
}

// How far above the face the canvas floats, so nearer ZOffsets win the depth test.
double lift(double zOffset) {
    // The result runs from 0.001 at -10 through 0.002 at 0 to 0.003 at 10, so it stays above the
    // face and has no jump at the limits.
    if (zOffset < -10) return 0.001;
    if (zOffset > 10) return 0.003;
    return 0.002 + 0.0001 * zOffset;
}

}  // namespace

// Turns about Z, then X, then Y, with r in degrees. Rotations do not commute, so the order
// matters.
Vec3 rotateByPart(Vec3 v, Vec3 r) {
    return aboutY(aboutX(aboutZ(v, r.z * kRadiansPerDegree), r.x * kRadiansPerDegree), r.y * kRadiansPerDegree);
}

// Undoes rotateByPart by taking the negated angles in the reverse order; a change to one function
// needs the matching change in the other.
Vec3 unrotateByPart(Vec3 v, Vec3 r) {
    return aboutZ(aboutX(aboutY(v, -r.y * kRadiansPerDegree), -r.x * kRadiansPerDegree), -r.z * kRadiansPerDegree);
}

bool Surface::visibleFrom(Vec3 eye, double maxDistance) const {
    // An eye behind the face or exactly in its plane sees nothing.
    if (dot(minus(eye, origin), normal) <= 0) return false;
    if (maxDistance <= 0) return true;
    // The distance is measured to the middle of the canvas, half of each edge away from the origin
    // corner.
    return length(minus(eye, plus(origin, scaled(plus(uAxis, vAxis), 0.5)))) <= maxDistance;
}

std::optional<Vec2> Surface::intersect(Vec3 rayOrigin, Vec3 direction, double& t) const {
    const double den = dot(direction, normal);
    // Only a ray running against the normal can hit; this drops rays from behind and keeps
    // near-parallel ones from dividing by almost 0.
    if (den >= -1e-8) return std::nullopt;
    const double hit = dot(minus(origin, rayOrigin), normal) / den;
    if (hit <= 0) return std::nullopt;
    // Set only on a hit, and counted in lengths of direction. The hit may lie outside the canvas,
    // since only the plane is tested.
    t = hit;
    const Vec3 r = minus(plus(rayOrigin, scaled(direction, hit)), origin);
    // Dividing by the squared edge length gives the fraction along that edge. With an edge of 4, a
    // width of 200 and a hit 1 along it, 4 / 16 * 200 is pixel 50.
    return Vec2{dot(r, uAxis) / dot(uAxis, uAxis) * width, dot(r, vAxis) / dot(vAxis, vAxis) * height};
}

std::optional<Surface> surface(const Instance& surfaceGui, Vec3 position, Vec3 size, Vec3 rotation) {
    if (!surfaceGui.boolean("Enabled", true)) return std::nullopt;
    const std::string face = surfaceGui.string("Face", "Front");
    const Vec3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    // u runs along the canvas's x and v along its y, in the part's own axes. These values are the
    // Front face, which any unknown face name also gets.
    Vec3 u = scaled(x, -size.x), v = scaled(y, -size.y);
    double extent = size.z;
    if (face == "Back") {
        u = scaled(x, size.x);
    } else if (face == "Right") {
        u = scaled(z, -size.z);
        extent = size.x;
    } else if (face == "Left") {
        u = scaled(z, size.z);
        extent = size.x;
    } else if (face == "Top") {
        u = scaled(x, size.x);
        v = scaled(z, size.z);
        extent = size.y;
    } else if (face == "Bottom") {
        u = scaled(x, size.x);
        v = scaled(z, -size.z);
        extent = size.y;
    }
    // Negated comparisons, so NaN sizes are refused along with 0.
    if (!(length(u) > 0) || !(length(v) > 0) || !(extent > 0)) return std::nullopt;
    Surface out;
    out.uAxis = rotateByPart(u, rotation);
    out.vAxis = rotateByPart(v, rotation);
    // The order v, u makes the normal point out of the part: for an unrotated Front face it is -z.
    out.normal = normalised(cross(out.vAxis, out.uAxis));
    const double above = extent / 2 + lift(surfaceGui.number("ZOffset", 0));
    // Goes from the part's centre out to the canvas plane, then back half of both edges to the
    // corner of pixel (0, 0). An unrotated Front face of a 4 x 2 x 1 part at the world origin with
    // ZOffset 0 starts at (2, 1, -0.502).
    out.origin = minus(plus(position, scaled(out.normal, above)), scaled(plus(out.uAxis, out.vAxis), 0.5));
    if (surfaceGui.string("SizingMode", "") == "FixedSize") {
        const Vec2 canvas = surfaceGui.vec2("CanvasSize", {800, 600});
        out.width = canvas.x;
        out.height = canvas.y;
    } else {
        const double pixelsPerStud = surfaceGui.number("PixelsPerStud", 50);
        out.width = pixelsPerStud * length(out.uAxis);
        out.height = pixelsPerStud * length(out.vAxis);
    }
    if (!std::isfinite(out.width) || !std::isfinite(out.height) || !(out.width > 0) || !(out.height > 0))
        return std::nullopt;
    return out;
}

std::vector<Item> surfaceLayout(const std::shared_ptr<Instance>& surfaceGui, Vec2 canvasSize, bool writeBack,
                                std::size_t itemsBefore) {
    std::vector<Item> items;
    if (!surfaceGui || !surfaceGui->boolean("Enabled", true) || !(canvasSize.x > 0) || !(canvasSize.y > 0))
        return items;
    Ctx ctx{items, writeBack};
    ctx.itemsBefore = itemsBefore;
    const Rect canvas{0, 0, canvasSize.x, canvasSize.y};
    emit(ctx, surfaceGui, canvas, canvas, surfaceGui->boolean("ClipsDescendants", true), 0, 0, 0);
    // Drops items wholly off the canvas after the walk, so they still counted towards the item
    // limit. Each item is judged alone: a child can stay when its parent goes.
    std::erase_if(items, [&canvasSize](const Item& item) {
        return item.x >= canvasSize.x || item.y >= canvasSize.y || item.x + item.w <= 0 || item.y + item.h <= 0;
    });
    return items;
}

std::shared_ptr<Instance> surfacePart(const Instance& surfaceGui) {
    std::shared_ptr<Instance> candidate;
    const Value adornee = surfaceGui.get("Adornee");
    if (const InstRef* ref = std::get_if<InstRef>(&adornee)) candidate = ref->lock();
    // The parent stands in only when Adornee yields no instance; an Adornee that is no BasePart
    // gives an empty result.
    if (!candidate) candidate = surfaceGui.parent();
    if (!candidate || candidate->destroyed() || !Instance::classIsA(candidate->className(), "BasePart")) return {};
    return candidate;
}

}  // namespace zan::gui

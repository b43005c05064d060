#include "client/world/character_meshes.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace zan::noob {

namespace {

struct Point {
    double x = 0, y = 0, z = 0;
};

Point operator-(Point a, Point b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Point cross(Point a, Point b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double dot(Point a, Point b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

struct Vertex {
    Point position;
    Point normal;
};

// Collects triangles. Both shapes are convex around the origin, so a
// triangle faces outwards when its winding normal points away from the
// origin; one that does not has two corners swapped.
class TriangleList {
public:
    void add(Vertex a, Vertex b, Vertex c) {
        const Point centre{(a.position.x + b.position.x + c.position.x) / 3,
                           (a.position.y + b.position.y + c.position.y) / 3,
                           (a.position.z + b.position.z + c.position.z) / 3};
        if (dot(cross(b.position - a.position, c.position - a.position), centre) < 0) std::swap(b, c);
        for (const Vertex& v : {a, b, c})
            for (double f : {v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z})
                floats_.push_back(static_cast<float>(f));
    }
    // A quad as two triangles: (a, b, c) and (a, c, d).
    void quad(Vertex a, Vertex b, Vertex c, Vertex d) {
        add(a, b, c);
        add(a, c, d);
    }
    template <std::size_t N>
    std::array<float, N> table() const {
        std::array<float, N> result{};
        for (std::size_t i = 0; i < N && i < floats_.size(); ++i) result[i] = floats_[i];
        return result;
    }

private:
    std::vector<float> floats_;
};

// A box of half extents (a, b, h) whose edges are chamfered by c, in the
// order front face, front chamfer ring, side band, back chamfer ring, back
// face. Every triangle carries an axis normal.
std::array<float, kBoxVertices * kFloatsPerVertex> chamferedBox(double a, double b, double h) {
    constexpr double c = 0.065;
    const double ai = a - c, bi = b - c, hi = h - c;
    const Point front{0, 0, 1}, back{0, 0, -1}, up{0, 1, 0}, down{0, -1, 0}, left{-1, 0, 0}, right{1, 0, 0};
    const auto v = [](double x, double y, double z, Point normal) { return Vertex{{x, y, z}, normal}; };
    TriangleList list;

    // Front face.
    list.quad(v(-ai, bi, h, front), v(-ai, -bi, h, front), v(ai, -bi, h, front), v(ai, bi, h, front));

    // The outline of the sides at depth z, corner to corner round the box:
    // (x, y) pairs from the top-left chamfer anticlockwise seen from the front.
    const std::array<std::array<double, 2>, 8> outline{{{-ai, b}, {-a, bi}, {-a, -bi}, {-ai, -b},
                                                         {ai, -b}, {a, -bi}, {a, bi}, {ai, b}}};
    // The inner square's corners in the same order: top-left, bottom-left,
    // bottom-right, top-right.
    const std::array<std::array<double, 2>, 4> corners{{{-ai, bi}, {-ai, -bi}, {ai, -bi}, {ai, bi}}};
    // Sides of the ring in the same order, and the normal each side takes.
    const std::array<Point, 4> sideNormal{left, down, right, up};
    const std::array<Point, 4> cornerNormal{up, left, down, right};

    // A chamfer ring between the inner square at depth face and the outline
    // at depth inner: per corner of the square its corner triangle, then the
    // side that follows it, with the normals the two functions give for
    // corner k.
    const auto chamferRing = [&](double face, double inner, auto cornerNormalOf, auto sideNormalOf) {
        for (int k = 0; k < 4; ++k) {
            const auto& corner = corners[k];
            const auto& from = outline[2 * k];
            const auto& to = outline[2 * k + 1];
            const auto& next = corners[(k + 1) % 4];
            const auto& after = outline[(2 * k + 2) % 8];
            const Point n = cornerNormalOf(k), m = sideNormalOf(k);
            list.add(v(corner[0], corner[1], face, n), v(from[0], from[1], inner, n), v(to[0], to[1], inner, n));
            list.quad(v(corner[0], corner[1], face, m), v(to[0], to[1], inner, m), v(after[0], after[1], inner, m),
                      v(next[0], next[1], face, m));
        }
    };

    // Front chamfer ring: all of it faces +z.
    const auto facingFront = [&](int) { return front; };
    chamferRing(h, hi, facingFront, facingFront);

    // Side band: chamfer top/left, left face, chamfer left/bottom, bottom face,
    // chamfer bottom/right, right face, chamfer right/top, top face. Each
    // chamfer takes the normal of the face before it (top, left, bottom, right).
    for (int k = 0; k < 8; ++k) {
        const auto& from = outline[k];
        const auto& to = outline[(k + 1) % 8];
        const Point normal = k % 2 == 0 ? cornerNormal[k / 2] : sideNormal[k / 2];
        list.quad(v(from[0], from[1], hi, normal), v(from[0], from[1], -hi, normal), v(to[0], to[1], -hi, normal),
                  v(to[0], to[1], hi, normal));
    }

    // Back chamfer ring: each triangle with the normal of the side it borders.
    chamferRing(-h, -hi, [&](int k) { return cornerNormal[k]; }, [&](int k) { return sideNormal[k]; });

    // Back face.
    list.quad(v(ai, bi, -h, back), v(ai, -bi, -h, back), v(-ai, -bi, -h, back), v(-ai, bi, -h, back));
    return list.table<kBoxVertices * kFloatsPerVertex>();
}

// The head's shape: the side's radius, the rims' rounding radius and the
// height of the caps.
constexpr double kSideRadius = 0.601;
constexpr double kRimRadius = 0.3;
constexpr double kCapY = 0.6012;
constexpr int kSegments = 36;
// The first triangle of the table lies in the segment from 35 to 45 degrees.
constexpr int kFirstSegment = 3;

double segmentAngle(double index) {
    return (5 + 10 * index) * std::numbers::pi / 180;
}

// A point of the head's outline: radius and height with the outline's normal.
struct Profile {
    double radius, y, normalRadius, normalY;
};

Vertex around(const Profile& p, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return {{p.radius * c, p.y, p.radius * s}, {p.normalRadius * c, p.normalY, p.normalRadius * s}};
}

std::array<float, kHeadVertices * kFloatsPerVertex> roundedHead() {
    // The outline from the bottom cap's edge to the top cap's edge: each rim a
    // quarter circle in four steps of 22.5 degrees.
    std::vector<Profile> outline;
    const double rimCentreY = kCapY - kRimRadius;
    for (int step = 0; step <= 4; ++step) {
        const double t = step * std::numbers::pi / 8;
        outline.push_back({kSideRadius - kRimRadius + kRimRadius * std::sin(t), -rimCentreY - kRimRadius * std::cos(t),
                           std::sin(t), -std::cos(t)});
    }
    for (int step = 4; step >= 0; --step) {
        const double t = step * std::numbers::pi / 8;
        outline.push_back({kSideRadius - kRimRadius + kRimRadius * std::sin(t), rimCentreY + kRimRadius * std::cos(t),
                           std::sin(t), std::cos(t)});
    }

    TriangleList list;
    // The side: nine bands between the ten outline points.
    for (std::size_t band = 0; band + 1 < outline.size(); ++band) {
        const Profile& lower = outline[band];
        const Profile& upper = outline[band + 1];
        for (int i = 0; i < kSegments; ++i) {
            const int segment = (kFirstSegment + i) % kSegments;
            const double a = segmentAngle(segment), b = segmentAngle(segment + 1);
            list.add(around(upper, b), around(lower, b), around(lower, a));
            list.add(around(upper, b), around(lower, a), around(upper, a));
        }
    }

    // Top cap: a fan of 36 triangles.
    const Point top{0, 1, 0}, bottom{0, -1, 0};
    const double capRadius = kSideRadius - kRimRadius;
    const auto capPoint = [](double radius, double y, double angle, Point normal) {
        return Vertex{{radius * std::cos(angle), y, radius * std::sin(angle)}, normal};
    };
    for (int segment = 0; segment < kSegments; ++segment)
        list.add(Vertex{{0, kCapY, 0}, top}, capPoint(capRadius, kCapY, segmentAngle(segment + 1), top),
                 capPoint(capRadius, kCapY, segmentAngle(segment), top));

    // Bottom cap in rings: 36 points at the edge and at radius 0.2, then 18,
    // then 9, then the centre (72 + 54 + 27 + 9 = 162 triangles).
    const double y = -kCapY;
    for (int segment = 0; segment < kSegments; ++segment) {
        const double a = segmentAngle(segment), b = segmentAngle(segment + 1);
        list.quad(capPoint(capRadius, y, a, bottom), capPoint(capRadius, y, b, bottom), capPoint(0.2, y, b, bottom),
                  capPoint(0.2, y, a, bottom));
    }
    // A ring of 2n points at outerRadius joined to n points at innerRadius
    // (the inner ones at every second outer angle): three triangles per
    // inner segment.
    const auto halvingRing = [&](int outerCount, double outerRadius, double innerRadius) {
        const double step = 2 * std::numbers::pi / outerCount;
        const double start = segmentAngle(0);
        for (int k = 0; k < outerCount / 2; ++k) {
            const double a = start + 2 * k * step, m = a + step, b = a + 2 * step;
            const Vertex outerA = capPoint(outerRadius, y, a, bottom), outerM = capPoint(outerRadius, y, m, bottom),
                         outerB = capPoint(outerRadius, y, b, bottom);
            const Vertex innerA = capPoint(innerRadius, y, a, bottom), innerB = capPoint(innerRadius, y, b, bottom);
            list.add(outerA, outerM, innerA);
            list.add(outerM, outerB, innerB);
            list.add(outerM, innerB, innerA);
        }
    };
    halvingRing(36, 0.2, 0.13);
    halvingRing(18, 0.13, 0.065);
    const double step = 2 * std::numbers::pi / 9;
    for (int k = 0; k < 9; ++k)
        list.add(Vertex{{0, y, 0}, bottom}, capPoint(0.065, y, segmentAngle(0) + k * step, bottom),
                 capPoint(0.065, y, segmentAngle(0) + (k + 1) * step, bottom));
    return list.table<kHeadVertices * kFloatsPerVertex>();
}

std::array<float, kCoarseHeadVertices * kFloatsPerVertex> coarseHead() {
    constexpr int segments = 12, rimSteps = 2;
    const double rimCentreY = kCapY - kRimRadius;
    std::vector<Profile> outline;
    for (int step = 0; step <= rimSteps; ++step) {
        const double t = step * std::numbers::pi / 2 / rimSteps;
        outline.push_back({kSideRadius - kRimRadius + kRimRadius * std::sin(t), -rimCentreY - kRimRadius * std::cos(t),
                           std::sin(t), -std::cos(t)});
    }
    for (int step = rimSteps; step >= 0; --step) {
        const double t = step * std::numbers::pi / 2 / rimSteps;
        outline.push_back({kSideRadius - kRimRadius + kRimRadius * std::sin(t), rimCentreY + kRimRadius * std::cos(t),
                           std::sin(t), std::cos(t)});
    }
    const auto angle = [](int segment) { return (15 + 30 * segment) * std::numbers::pi / 180; };
    TriangleList list;
    for (std::size_t band = 0; band + 1 < outline.size(); ++band)
        for (int segment = 0; segment < segments; ++segment) {
            const Profile& lower = outline[band];
            const Profile& upper = outline[band + 1];
            const double a = angle(segment), b = angle(segment + 1);
            list.add(around(upper, b), around(lower, b), around(lower, a));
            list.add(around(upper, b), around(lower, a), around(upper, a));
        }
    const double capRadius = kSideRadius - kRimRadius;
    for (const double y : {kCapY, -kCapY}) {
        const Point normal{0, y > 0 ? 1.0 : -1.0, 0};
        for (int segment = 0; segment < segments; ++segment)
            list.add(Vertex{{0, y, 0}, normal},
                     Vertex{{capRadius * std::cos(angle(segment + 1)), y, capRadius * std::sin(angle(segment + 1))}, normal},
                     Vertex{{capRadius * std::cos(angle(segment)), y, capRadius * std::sin(angle(segment))}, normal});
    }
    return list.table<kCoarseHeadVertices * kFloatsPerVertex>();
}

}  // namespace

const std::array<float, kHeadVertices * kFloatsPerVertex> headData = roundedHead();
const std::array<float, kCoarseHeadVertices * kFloatsPerVertex> coarseHeadData = coarseHead();
const std::array<float, kBoxVertices * kFloatsPerVertex> torsoData = chamferedBox(1, 1, 0.5);
const std::array<float, kBoxVertices * kFloatsPerVertex> limbData = chamferedBox(0.5, 1, 0.5);

}  // namespace zan::noob

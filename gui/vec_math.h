#pragma once
// The few vector operations that canvases in the world need.
#include <cmath>

#include "core/value.h"

namespace zan::gui {

inline Vec3 plus(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 minus(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 scaled(Vec3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double length(Vec3 a) { return std::sqrt(dot(a, a)); }
inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// The unit vector along a, or zero when a is (nearly) zero.
inline Vec3 normalised(Vec3 a) {
    const double l = length(a);
    return l > 1e-12 ? scaled(a, 1 / l) : Vec3{};
}

}  // namespace zan::gui

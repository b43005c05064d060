#pragma once
// The lens of the 3D view: the world's camera projects with it, and the
// surface GUIs pick and cull by it, so that what they find is what shows.
namespace lens {

// The near and far planes, in studs from the eye.
inline constexpr double kNear = 0.3;
inline constexpr double kFar = 600;
// tan(30 degrees): half the view's height at a distance of 1, for a
// vertical field of view of 60 degrees.
inline constexpr double kTanHalfFieldOfView = 0.5773502691896257;

}  // namespace lens

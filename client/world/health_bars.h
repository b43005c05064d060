#pragma once
// Health bars over the other players' characters, drawn in the world's view
// after the world pass, with its depth buffer, so that nearer geometry hides
// them.
#include <string_view>
#include <vector>

#include "client/world/snapshot.h"
#include "core/value.h"

// The bar's horizontal axis for the camera's yaw and pitch: level and across
// the view, (cos yaw, 0, -sin yaw) within the camera's pitch limits.
zan::Vec3 healthBarAxis(double yaw, double pitch);

// Whether a part carries a bar: a character's "Head" that is seen
// (transparency below 1), of another player, hurt but alive (0 < hp < 1).
bool showsHealthBar(const DrawPart& part, std::string_view ownName);

// Draws a bar 2.8 wide and 0.24 high, 1.6 above each such head, filled from
// its left end in proportion to the health. Needs the world pass's
// projection and camera in place; leaves lighting, fog, texturing and
// blending off and the depth test at GL_LESS.
void drawHealthBars(const std::vector<DrawPart>& parts, std::string_view ownName, double yaw, double pitch);

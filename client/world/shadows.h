#pragma once
// Planar shadows: every small enough part casts a dark, flattened copy of its
// box onto the plain part below it, along one fixed light direction; a
// stencil rule darkens each pixel at most once.
#include <vector>

#include "client/world/ground.h"
#include "client/world/snapshot.h"
#include "client/world/walk_animation.h"

// Whether the part casts a shadow: visible, no catalog mesh, not a maze wall,
// and a footprint (size.x * size.z) of at most 400.
bool castsShadow(const DrawPart& part);

// The height a caster's shadow falls on: the highest top of a plain part
// under its centre that lies at most 0.5 above its bottom; below -1e8 when
// there is none. The first form files the parts for this one look-up.
double shadowGround(const DrawPart& caster, const std::vector<DrawPart>& parts);
double shadowGround(const DrawPart& caster, const GroundIndex& ground);

// The column-major matrix that flattens a point onto the plane y = 0 along
// the light direction (0.45, 0.8, 0.35); the shadow pass moves the plane to
// each receiver's height around it.
const double* flatteningMatrix();

// Draws every caster's shadow, filing the parts into `ground` for the
// look-ups; leaves lighting, fog and culling off, and blending, the stencil
// test and the polygon offset off again.
void drawShadows(const std::vector<DrawPart>& parts, const WalkState& walk, GroundIndex& ground);

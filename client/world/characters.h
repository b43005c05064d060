#pragma once
// Players' characters: where each character part stands and how its limbs
// swing, and the built-in meshes of the six body parts.
#include <array>
#include <cstddef>
#include <string>

#include "client/world/snapshot.h"
#include "client/world/walk_animation.h"

// The limb angle in degrees (positive swings forward, towards -z of the
// character) of a part named "Left Arm", "Right Arm", "Left Leg" or "Right
// Leg", posed by its character's walk values; 0 for every other name.
// Walking swings the left arm with the right leg up to 45 degrees, in the
// air the arms rise to 150 and the legs split by 25, and a held tool's arm
// angle ("ar") replaces both for the arms.
double limbAngle(const DrawPart& part, const WalkState& walk);

// Multiplies the model-view matrix by the part's placement (turned by its
// yaw about the character's origin) and its limb pose.
void placeCharacterPart(const DrawPart& part, const WalkState& walk);

// Multiplies the model-view matrix by any part's placement: a character's
// part as above, every other part by its position and its rotation (y, then
// x, then z, in degrees).
void placePart(const DrawPart& part, const WalkState& walk);

// Draws the built-in mesh of a body part ("Head", "Torso", "Left Arm",
// "Right Arm", "Left Leg", "Right Leg") stretched to size, in an opaque
// colour; false, drawing nothing, for any other name.
bool drawCharMesh(const std::string& name, const zan::Vec3& size, const zan::Color3& colour);

// Draws a mesh table of `count` vertices made for baseSize, stretched to
// size, in an opaque colour (into the open part batch, if any).
void drawMesh(const float* table, std::size_t count, const std::array<float, 3>& baseSize,
              const zan::Vec3& size, const zan::Color3& colour);

#pragma once
// The face pictures laid onto the front of a character's head: "smile" (also
// every unknown name), "happy" and "cool", drawn procedurally as 128 x 128
// dark strokes on a transparent ground.
#include <string>
#include <vector>

#include "client/world/character_meshes.h"
#include "core/value.h"

constexpr int kFaceSide = 128;

// 0 for "smile" and every unknown name, 1 for "happy", 2 for "cool".
int faceIndex(const std::string& face);

// The picture of a face index as RGBA bytes, row 0 (the bottom) first: each
// pixel (20, 20, 20) with the covered share of its 2 x 2 samples as alpha.
std::vector<unsigned char> facePicture(int index);

// The texture of the face's picture, made on first use and kept for the
// life of the program. Needs the OpenGL context current.
unsigned int faceTexture(const std::string& face);

// Lays the face's picture over the front (-z) half of the head shape
// stretched to size, in the current transform; restores the state it
// changes. The shape is the head's table of vertices (the full outline
// unless told otherwise, see character_meshes.h).
void drawFace(const zan::Vec3& size, const std::string& face, const float* head = zan::noob::headData.data(),
              std::size_t vertexCount = zan::noob::kHeadVertices);

#pragma once
// The built-in body meshes of a character: flat tables of triangles, three
// vertices each, every vertex six floats (x, y, z, nx, ny, nz), wound
// counter-clockwise seen from outside.
#include <array>
#include <cstddef>

namespace zan::noob {

constexpr std::size_t kFloatsPerVertex = 6;
constexpr std::size_t kHeadVertices = 2538;
constexpr std::size_t kBoxVertices = 132;

// The head: a cylinder around y with rounded rims, 36 segments, flat caps at
// y = +-0.6012, smooth normals.
extern const std::array<float, kHeadVertices * kFloatsPerVertex> headData;
constexpr float kHeadWidth = 1.198f;   // base size along x and z
constexpr float kHeadHeight = 1.2024f;  // base size along y

// The same head outlined coarsely, for the many small pieces of debris: 12
// segments, each rim a quarter circle in two steps, both caps fans: 144
// triangles in place of 846, the same size.
constexpr std::size_t kCoarseHeadVertices = 432;
extern const std::array<float, kCoarseHeadVertices * kFloatsPerVertex> coarseHeadData;

// The torso: a 2 x 2 x 1 box with every edge chamfered by 0.065, flat normals.
extern const std::array<float, kBoxVertices * kFloatsPerVertex> torsoData;
constexpr std::array<float, 3> torsoSize{2, 2, 1};

// An arm or a leg: a 1 x 2 x 1 box chamfered like the torso.
extern const std::array<float, kBoxVertices * kFloatsPerVertex> limbData;
constexpr std::array<float, 3> limbSize{1, 2, 1};

}  // namespace zan::noob

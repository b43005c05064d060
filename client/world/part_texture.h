#pragma once
// The 64 x 64 grey tile that every part and debris piece is textured with: a
// light surface with a bright round stud, a darker ring around it and a darker
// seam along the first row and column.
#include <vector>

#include "client/draw/texture.h"

constexpr int kPartTextureSide = 64;

// The tile's RGB bytes, row 0 first, three equal bytes per pixel.
std::vector<unsigned char> partTexturePixels();

// Uploads the tile as a repeating, linearly filtered RGB texture. Needs the
// OpenGL context current.
gl::Texture makePartTexture();

/*
 * Builds the tile's bytes on the CPU, sorting each pixel into stud, ring or surface by its
 * distance from the centre, then passes them to the texture upload.
 */
#include "client/world/part_texture.h"

#include <cmath>

std::vector<unsigned char> partTexturePixels() {
    std::vector<unsigned char> pixels;
    pixels.reserve(kPartTextureSide * kPartTextureSide * 3);
    for (int y = 0; y < kPartTextureSide; ++y) {
        for (int x = 0; x < kPartTextureSide; ++x) {
            // Measured at pixel centres, so column 0 gives -0.4921875 and column 63 gives
            // +0.4921875, which keeps the stud centred.
            const double dx = (x + 0.5) / kPartTextureSide - 0.5;
            const double dy = (y + 0.5) / kPartTextureSide - 0.5;
            const double d = std::sqrt(dx * dx + dy * dy);
            const bool seam = x == 0 || y == 0;
            unsigned char v = 0;
            if (d < 0.28) v = seam ? 229 : 255;
            else if (d < 0.33) v = seam ? 160 : 178;
            else v = seam ? 188 : 209;
            pixels.insert(pixels.end(), 3, v);
        }
    }
    return pixels;
}

gl::Texture makePartTexture() {
    const std::vector<unsigned char> pixels = partTexturePixels();
    return gl::uploadTexture({gl::Channels::rgb}, kPartTextureSide, kPartTextureSide, pixels.data());
}

#include "client/world/part_texture.h"

#include <cmath>

#include <SDL_opengl.h>

std::vector<unsigned char> partTexturePixels() {
    std::vector<unsigned char> pixels;
    pixels.reserve(kPartTextureSide * kPartTextureSide * 3);
    for (int y = 0; y < kPartTextureSide; ++y) {
        for (int x = 0; x < kPartTextureSide; ++x) {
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

unsigned int makePartTexture() {
    const std::vector<unsigned char> pixels = partTexturePixels();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, kPartTextureSide, kPartTextureSide, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 pixels.data());
    return texture;
}

#include "client/world/faces.h"

#include <array>
#include <cmath>

#include <SDL_opengl.h>

#include "client/draw/texture.h"
#include "client/world/character_meshes.h"

namespace {

// Whether the face covers the point (gx, gy) of the picture, both -0.5..0.5
// with gy growing upwards.
bool covered(int index, double gx, double gy) {
    const bool happy = index == 1, cool = index == 2;
    if (cool) {
        if (std::abs(gx) < 0.3 && gy > 0.015 && gy < 0.175) return true;  // sunglasses
    } else if (std::hypot((std::abs(gx) - 0.17) / 0.038, (gy - 0.09) / 0.072) < 1) {
        return true;  // two upright eyes
    }
    const double g = gx / (happy ? 0.22 : 0.18);
    if (std::abs(g) >= 1) return false;
    const double k = happy ? 0.11 : 0.07;
    const double c = happy ? -0.12 : -0.16;
    const double mouth = c - k * (1 - g * g);
    return std::abs(gy - mouth) < (happy ? 0.024 : 0.017);
}

}  // namespace

int faceIndex(const std::string& face) {
    if (face == "happy") return 1;
    if (face == "cool") return 2;
    return 0;
}

std::vector<unsigned char> facePicture(int index) {
    std::vector<unsigned char> pixels;
    pixels.reserve(kFaceSide * kFaceSide * 4);
    for (int row = 0; row < kFaceSide; ++row)
        for (int column = 0; column < kFaceSide; ++column) {
            int samples = 0;
            for (double oy : {0.25, 0.75})
                for (double ox : {0.25, 0.75})
                    if (covered(index, (column + ox) / kFaceSide - 0.5, (row + oy) / kFaceSide - 0.5)) ++samples;
            pixels.insert(pixels.end(), {20, 20, 20, static_cast<unsigned char>(samples * 255 / 4)});
        }
    return pixels;
}

unsigned int faceTexture(const std::string& face) {
    // Made for the one OpenGL context, which lives as long as the program:
    // never destroyed, so that no texture is deleted at exit after the
    // context has gone with its textures.
    static std::array<gl::Texture, 3>& textures = *new std::array<gl::Texture, 3>;
    const int index = faceIndex(face);
    gl::Texture& texture = textures[static_cast<std::size_t>(index)];
    if (!texture) texture = gl::uploadTexture({gl::Channels::rgba}, kFaceSide, kFaceSide, facePicture(index).data());
    return texture.id();
}

void drawFace(const zan::Vec3& size, const std::string& face, const float* head, std::size_t vertexCount) {
    using namespace zan::noob;
    glPushAttrib(GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_POLYGON_BIT |
                 GL_CURRENT_BIT);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, faceTexture(face));
    glDisable(GL_LIGHTING);
    // Colour material would copy the white below into the lit material, and
    // restoring the current colour afterwards does not copy it back: the next
    // part in the head's colour would show white.
    glDisable(GL_COLOR_MATERIAL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1, -1);
    glColor4d(1, 1, 1, 1);

    const double sx = size.x / kHeadWidth, sy = size.y / kHeadHeight, sz = size.z / kHeadWidth;
    glBegin(GL_TRIANGLES);
    for (std::size_t t = 0; t < vertexCount / 3; ++t) {
        const float* v0 = head + t * 3 * kFloatsPerVertex;
        const float* v1 = v0 + kFloatsPerVertex;
        const float* v2 = v1 + kFloatsPerVertex;
        const double winding = (v1[0] - v0[0]) * (v2[1] - v0[1]) - (v1[1] - v0[1]) * (v2[0] - v0[0]);
        if (winding >= 0 || v0[2] + v1[2] + v2[2] >= 0) continue;  // faces away from the front
        for (const float* v : {v0, v1, v2}) {
            glTexCoord2d(double(v[0]) / kHeadWidth + 0.5, double(v[1]) / kHeadHeight + 0.5);
            glVertex3d(sx * v[0], sy * v[1], sz * v[2]);
        }
    }
    glEnd();
    glPopAttrib();
}

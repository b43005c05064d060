/*
 * Files the parts into the ground index, then finds the height below each caster and draws its box
 * squashed onto that height in translucent black. The index must be built before the first
 * look-up. The stencil must hold 0 wherever a shadow may fall.
 */
#include "client/world/shadows.h"

#include <SDL_opengl.h>

#include "client/world/characters.h"

namespace {

constexpr double kMaxCasterFootprint = 400;
constexpr double kNoGround = -1e9;
constexpr double kShadowLift = 0.02;
constexpr double kShadowAlpha = 0.35;

// The six faces of the box of the size as one batch of quads.
void drawShadowBox(const zan::Vec3& size) {
    const double x = size.x / 2, y = size.y / 2, z = size.z / 2;
    const double c[8][3] = {{-x, -y, -z}, {x, -y, -z}, {x, y, -z}, {-x, y, -z},
                            {-x, -y, z},  {x, -y, z},  {x, y, z},  {-x, y, z}};
    static constexpr int kQuads[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                         {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 2, 6, 5}};
    glBegin(GL_QUADS);
    for (const auto& quad : kQuads)
        for (const int corner : quad) glVertex3dv(c[corner]);
    glEnd();
}

}  // namespace

bool castsShadow(const DrawPart& part) {
    return part.transparency < 1 && part.mesh == 0 && part.name != "MazeWall" &&
           part.size.x * part.size.z <= kMaxCasterFootprint;
}

double shadowGround(const DrawPart& caster, const std::vector<DrawPart>& parts) {
    GroundIndex ground;
    ground.build(parts);
    return shadowGround(caster, ground);
}

double shadowGround(const DrawPart& caster, const GroundIndex& ground) {
    const double bottom = caster.position.y - caster.size.y / 2;
    return ground.under(caster.position.x, caster.position.z, bottom + 0.5, kNoGround);
}

const double* flatteningMatrix() {
    // Each unit of height moves a point by -0.5625 in x and -0.4375 in z, so (0, 1.6, 0) lands on
    // (-0.9, 0, -0.7).
    static const double matrix[16] = {1, 0, 0, 0, -0.45 / 0.8, 0, -0.35 / 0.8, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    return matrix;
}

void drawShadows(const std::vector<DrawPart>& parts, const WalkState& walk, GroundIndex& ground) {
    ground.build(parts);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, 0, 0xFF);
    // The first fragment to pass both stencil and depth tests raises the pixel to 1, so later
    // overlapping faces and boxes fail there.
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    // The quads are not all wound the same way, so culling would drop some of them.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-2, -2);
    glDisable(GL_TEXTURE_2D);
    glColor4d(0, 0, 0, kShadowAlpha);

    for (const DrawPart& part : parts) {
        if (!castsShadow(part)) continue;
        const double height = shadowGround(part, ground);
        if (height < -1e8) continue;
        glPushMatrix();
        glTranslated(0, height + kShadowLift, 0);
        glMultMatrixd(flatteningMatrix());
        // The vertices meet these transforms last call first: place the part, lower its ground to
        // y = 0, flatten, then raise.
        glTranslated(0, -height, 0);
        placePart(part, walk);
        drawShadowBox(part.size);
        glPopMatrix();
    }

    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_STENCIL_TEST);
    // glClear obeys the depth mask, so a later depth clear needs it on again.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

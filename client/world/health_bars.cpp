/*
 * Draws upright bars that turn with the camera, in immediate mode: a dark translucent background
 * quad, then an opaque fill whose length follows the health. The bars of one call share a single
 * axis worked out from yaw and pitch, so they lie parallel whatever their place on screen.
 */
#include "client/world/health_bars.h"

#include <cmath>

#include <SDL_opengl.h>

#include "core/health_colour.h"

namespace {

constexpr double kHalfLength = 1.4;
constexpr double kHalfHeight = 0.12;
constexpr double kHeightAboveHead = 1.6;

// One quad across the bar from `from` to `to` along the axis, facing the camera.
void barQuad(zan::Vec3 centre, zan::Vec3 axis, double from, double to) {
    const double bottom = centre.y - kHalfHeight, top = centre.y + kHalfHeight;
    const double x0 = centre.x + from * axis.x, z0 = centre.z + from * axis.z;
    const double x1 = centre.x + to * axis.x, z1 = centre.z + to * axis.z;
    glBegin(GL_QUADS);
    glVertex3d(x0, bottom, z0);
    glVertex3d(x1, bottom, z1);
    glVertex3d(x1, top, z1);
    glVertex3d(x0, top, z0);
    glEnd();
}

}  // namespace

// Normalising cancels cos(pitch) while it is positive: yaw 0 gives (1, 0, 0) at a pitch of 0.3 as
// at 0. Looking straight up or down, the length nears zero and the raw vector is returned, which
// avoids a division by zero.
zan::Vec3 healthBarAxis(double yaw, double pitch) {
    const double a = std::cos(pitch) * std::cos(yaw);
    const double b = std::cos(pitch) * std::sin(yaw);
    const double length = std::sqrt(a * a + b * b);
    if (length > 1e-6) return {a / length, 0, -b / length};
    return {a, 0, -b};
}

bool showsHealthBar(const DrawPart& part, std::string_view ownName) {
    return part.hasYaw && part.name == "Head" && part.hp > 0 && part.hp < 1 && part.transparency < 1 &&
           part.model != ownName;
}

void drawHealthBars(const std::vector<DrawPart>& parts, std::string_view ownName, double yaw, double pitch) {
    const zan::Vec3 axis = healthBarAxis(yaw, pitch);
    // Without light, texture and fog, the quads show the plain glColor4d values.
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The fill lies in the background's plane: equal depths must pass.
    glDepthFunc(GL_LEQUAL);
    for (const DrawPart& part : parts) {
        if (!showsHealthBar(part, ownName)) continue;
        const zan::Vec3 centre{part.position.x, part.position.y + kHeightAboveHead, part.position.z};
        glColor4d(0.05, 0.06, 0.09, 0.8);
        barQuad(centre, axis, -kHalfLength, kHalfLength);
        const zan::Color3 fill = healthColour(part.hp);
        glColor4d(fill.r, fill.g, fill.b, 1);
        // The left end stays fixed: at hp 0.25 the fill runs from -1.4 to -0.7, a quarter of the
        // 2.8 length.
        barQuad(centre, axis, -kHalfLength, -kHalfLength + 2 * kHalfLength * part.hp);
    }
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
}

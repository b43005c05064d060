/*
 * Poses and draws character parts with immediate-mode OpenGL. A part's name decides whether it
 * swings as a limb and which vertex table it gets. placeCharacterPart changes the current matrix,
 * and drawCharMesh then sends vertices stretched to the part's size, so placing has to come before
 * drawing.
 */
#include "client/characters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <SDL_opengl.h>

#include "client/character_meshes.h"

namespace {

constexpr double kDegrees = 180 / std::numbers::pi;

// +1 for the limbs that swing forward first, -1 for the others, 0 for parts
// that are no limb.
int limbSign(const std::string& name) {
    if (name == "Left Arm" || name == "Right Leg") return 1;
    if (name == "Right Arm" || name == "Left Leg") return -1;
    return 0;
}

bool isArm(const std::string& name) {
    return name == "Left Arm" || name == "Right Arm";
}

// How far the shoulder drops for a held tool: half the arm's depth times the
// sine of its angle, nothing for an arm held backwards.
double shoulderDrop(const DrawPart& part) {
    return part.size.z / 2 * std::max(std::sin(part.armAngle / kDegrees), 0.0);
}

}  // namespace

// The swing is 45 degrees times the walk amount, faded out by the air blend. With sine 1, full
// walk and no air, Left Arm gets 45 and Right Arm -45. Fully in the air both arms reach 150, while
// Left Leg gets 25 and Right Leg -25.
double limbAngle(const DrawPart& part, const WalkState& walk) {
    const int c = limbSign(part.name);
    if (c == 0) return 0;
    const double air = walkValue(walk.airBlend, part.model);
    const double swing =
        std::sin(walkValue(walk.walkPhase, part.model)) * 45 * walkValue(walk.walkAmount, part.model) * (1 - air);
    if (isArm(part.name)) return part.hasArm ? part.armAngle : c * swing + 150 * air;
    return c * swing - 25 * c * air;
}

void placeCharacterPart(const DrawPart& part, const WalkState& walk) {
    const zan::Vec3& o = part.origin;
    const zan::Vec3& p = part.position;
    glTranslated(o.x, o.y, o.z);
    glRotated(part.yaw * kDegrees, 0, 1, 0);
    // The offset from origin is applied after the yaw, so the part circles the vertical axis
    // through origin instead of turning on the spot.
    glTranslated(p.x - o.x, p.y - o.y, p.z - o.z);
    if (limbSign(part.name) == 0) return;

    const double angle = limbAngle(part, walk);
    // Half the height up puts the pivot at the limb's top end; the last translation goes back to
    // its centre.
    glTranslated(0, part.size.y / 2, 0);
    if (isArm(part.name) && part.hasArm) glTranslated(0, -shoulderDrop(part), 0);
    // A positive angle turns the limb's lower end towards -z.
    glRotated(angle, 1, 0, 0);
    glTranslated(0, -part.size.y / 2, 0);
}

bool drawCharMesh(const std::string& name, const zan::Vec3& size, const zan::Color3& colour) {
    using namespace zan::noob;
    if (name == "Head") {
        drawMesh(headData.data(), kHeadVertices, {kHeadWidth, kHeadHeight, kHeadWidth}, size, colour);
        return true;
    }
    if (name == "Torso") {
        drawMesh(torsoData.data(), kBoxVertices, torsoSize, size, colour);
        return true;
    }
    if (limbSign(name) != 0) {
        drawMesh(limbData.data(), kBoxVertices, limbSize, size, colour);
        return true;
    }
    return false;
}

void drawMesh(const float* table, std::size_t count, const std::array<float, 3>& baseSize,
              const zan::Vec3& size, const zan::Color3& colour) {
    // A base width of 2 drawn at size 3 gives a factor of 1.5, so no base size may be 0.
    const double sx = size.x / baseSize[0], sy = size.y / baseSize[1], sz = size.z / baseSize[2];
    glColor3d(colour.r, colour.g, colour.b);
    glBegin(GL_TRIANGLES);
    for (std::size_t i = 0; i < count; ++i) {
        const float* v = table + i * zan::noob::kFloatsPerVertex;
        glNormal3f(v[3], v[4], v[5]);
        glVertex3d(sx * v[0], sy * v[1], sz * v[2]);
    }
    glEnd();
}

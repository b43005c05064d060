/*
 * Works out where the camera stands and loads it into OpenGL's matrices. placeCamera moves the
 * focus to the followed torso, derives the target and the direction from there to the eye, and
 * picks the distance, which walls can shorten in a maze. loadCamera then turns that view into the
 * projection and model-view matrices. CameraState carries the last focus and look direction
 * between calls, for when no torso matches or the eye sits on the target.
 */
#include "client/world/camera.h"

#include <algorithm>
#include <cmath>

#include <SDL_opengl.h>

#include "client/draw/lens.h"

namespace {

// Half the view's height on the near plane.
constexpr double kNearHalfHeight = lens::kTanHalfFieldOfView * lens::kNear;

zan::Vec3 add(zan::Vec3 a, zan::Vec3 b, double scale) {
    return {a.x + b.x * scale, a.y + b.y * scale, a.z + b.z * scale};
}

zan::Vec3 cross(zan::Vec3 a, zan::Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double length(zan::Vec3 v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The maze camera's distance once walls have had their say: samples every
// 0.4 units from 0.75 outwards; the first one inside a part pulls the
// camera in to just before it.
double collide(const std::vector<DrawPart>& parts, zan::Vec3 target, zan::Vec3 dir, double d) {
    for (int step = 0;; ++step) {
        const double s = 0.75 + 0.4 * step;
        // A hit at the first sample, 0.75, gives the floor of 0.65; one at the second, 1.15, gives
        // 0.70.
        for (const DrawPart& part : parts)
            if (cameraHits(part, target, dir, s)) return std::max(s - 0.45, 0.65);
        // Goes on only while the next sample lies short of d: for d = 1.5, just 0.75 and 1.15 are
        // tested.
        if (!(d > s + 0.4)) return d;
    }
}

}  // namespace

zan::Vec3 followedFocus(const std::vector<DrawPart>& parts, std::string_view followed, zan::Vec3 focus) {
    // With no match the old focus is kept, so the camera stays where it was; with several, the
    // last one wins.
    for (const DrawPart& part : parts)
        if (part.hasYaw && part.model == followed && part.name == "Torso") focus = part.position;
    return focus;
}

bool cameraHits(const DrawPart& part, zan::Vec3 target, zan::Vec3 dir, double s) {
    // The followed torso has a yaw, so it cannot block its own camera.
    if (part.hasYaw || part.transparency >= 1 || part.name == "Glass") return false;
    const zan::Vec3 point = add(target, dir, s);
    return std::abs(point.x - part.position.x) <= part.size.x / 2 + 0.12 &&
           std::abs(point.y - part.position.y) <= part.size.y / 2 + 0.12 &&
           std::abs(point.z - part.position.z) <= part.size.z / 2 + 0.12;
}

CameraView placeCamera(CameraState& state, double& pitch, const CameraInputs& inputs,
                       const std::vector<DrawPart>& parts) {
    CameraView view;
    const double yaw = inputs.yaw;
    view.dir = {std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};

    state.focus = followedFocus(parts, inputs.maze.followed(inputs.ownName), state.focus);
    view.target = add(state.focus, {0, 1.5, 0}, 1);

    const bool inMaze = inputs.maze.active();
    if (!inputs.firstPerson) {
        pitch = std::max(pitch, 0.05);
        if (inputs.maze.overShoulder() || inputs.mouseLocked) {
            // Moves the target to the camera's right: at yaw 0 the eye lies towards +z and the
            // shift is 1.55 along +x.
            view.target.x += 1.55 * std::cos(yaw);
            view.target.z -= 1.55 * std::sin(yaw);
        }
    }

    const double e = inputs.distance;
    if (e < 0.02) {
        // Outside a maze the eye keeps 0.02 from the target; inside, the distance may reach 0, and
        // viewMatrix then falls back on the last look direction.
        view.distance = inMaze ? e : 0.02;
    } else if (!inMaze) {
        view.distance = e;
    } else {
        view.distance = std::min(e, kMazeCameraReach);
        if (view.distance > 0.75) view.distance = collide(parts, view.target, view.dir, view.distance);
    }
    view.eye = add(view.target, view.dir, view.distance);
    return view;
}

std::array<double, 16> viewMatrix(CameraState& state, zan::Vec3 eye, zan::Vec3 target) {
    const zan::Vec3 towards{target.x - eye.x, target.y - eye.y, target.z - eye.z};
    const double span = length(towards);
    // A camera sitting on its target keeps looking the way it last did.
    if (span > 1e-9) state.look = {towards.x / span, towards.y / span, towards.z / span};
    const zan::Vec3 f = state.look;
    zan::Vec3 s = cross(f, {0, 1, 0});
    const double sideLength = length(s);
    s = {s.x / sideLength, s.y / sideLength, s.z / sideLength};
    const zan::Vec3 u = cross(s, f);
    // OpenGL reads the array column by column, so each four values here are a column, and s, u and
    // -f form the rows.
    std::array<double, 16> m{s.x, u.x, -f.x, 0, s.y, u.y, -f.y, 0, s.z, u.z, -f.z, 0, 0, 0, 0, 1};
    // Followed by the translation by -eye.
    m[12] = -(s.x * eye.x + s.y * eye.y + s.z * eye.z);
    m[13] = -(u.x * eye.x + u.y * eye.y + u.z * eye.z);
    m[14] = f.x * eye.x + f.y * eye.y + f.z * eye.z;
    return m;
}

double frustumHalfWidth(int width, int height) {
    // A height of 0 counts as 1, which avoids dividing by zero.
    return kNearHalfHeight * width / std::max(height, 1);
}

void loadCamera(CameraState& state, const CameraView& view, int width, int height) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double halfWidth = frustumHalfWidth(width, height);
    glFrustum(-halfWidth, halfWidth, -kNearHalfHeight, kNearHalfHeight, lens::kNear, lens::kFar);
    glMatrixMode(GL_MODELVIEW);
    const std::array<double, 16> m = viewMatrix(state, view.eye, view.target);
    glLoadMatrixd(m.data());
}

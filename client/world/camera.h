#pragma once
// The camera of the world pass: the character it follows, where the eye
// stands (over the shoulder, zoomed, pulled in by walls in a maze round),
// the perspective projection and the view matrix.
#include <array>
#include <string_view>
#include <vector>

#include "client/world/maze_round.h"
#include "client/world/snapshot.h"
#include "core/value.h"

// What the camera keeps from frame to frame.
struct CameraState {
    zan::Vec3 focus{0, 5, 0};  // the followed character's torso, or where it was last seen
    zan::Vec3 look{0, 0, -1};  // the last valid direction from the eye to the target
};

// What places the camera this frame.
struct CameraInputs {
    double yaw = 0;            // radians
    double distance = 0;       // eased camera distance
    bool firstPerson = false;
    bool mouseLocked = false;
    std::string_view ownName;
    MazeRound maze;
};

// This frame's camera.
struct CameraView {
    zan::Vec3 eye;
    zan::Vec3 target;
    zan::Vec3 dir;        // unit vector from the target towards the eye
    double distance = 0;  // from the target to the eye
};

// The position of the last "Torso" character part of the followed model, or
// focus when there is none.
zan::Vec3 followedFocus(const std::vector<DrawPart>& parts, std::string_view followed, zan::Vec3 focus);

// Whether a part stops the maze camera at distance s along dir from target:
// a solid plain part (no yaw, transparency below 1, not "Glass") whose box,
// grown by 0.12, holds that point (its rotation is ignored).
bool cameraHits(const DrawPart& part, zan::Vec3 target, zan::Vec3 dir, double s);

// Places the camera: updates the focus, raises the pitch to at least 0.05
// outside first person (stored for the next frame; this frame's direction
// uses the pitch it was given), and scans the parts for the maze camera's
// collision.
CameraView placeCamera(CameraState& state, double& pitch, const CameraInputs& inputs,
                       const std::vector<DrawPart>& parts);

// The column-major view matrix from eye to target with world up (0, 1, 0).
// When eye and target coincide the look direction keeps the state's last
// valid one; otherwise that direction is updated.
std::array<double, 16> viewMatrix(CameraState& state, zan::Vec3 eye, zan::Vec3 target);

// The frustum's half width at the near plane for a drawable of width x
// height: a 60 degree vertical field of view at near 0.3.
double frustumHalfWidth(int width, int height);

// Loads the perspective projection (near 0.3, far 600) and the view matrix.
void loadCamera(CameraState& state, const CameraView& view, int width, int height);

#pragma once
// The 3D world of one frame: walk animation, sky, camera, fog and light from
// the time of day, deaths and debris, then every visible part as a box, a
// character's body mesh or a catalog mesh, the clothing and faces over them,
// the flying debris and the planar shadows.
#include <array>
#include <map>
#include <string_view>
#include <vector>

#include "client/world/camera.h"
#include "client/world/catalog_mesh.h"
#include "client/world/clothing.h"
#include "client/world/debris.h"
#include "client/world/ground.h"
#include "client/world/lighting.h"
#include "client/world/maze_round.h"
#include "client/world/part_batch.h"
#include "client/world/snapshot.h"
#include "client/world/walk_animation.h"

// Clothing and a face wait for the end of the part pass: they blend over
// their part, which must be drawn by then.
struct PlacedOverlay {
    std::array<double, 16> matrix;  // the part's model-view matrix, column-major
    const DrawPart* part;
};

// The world pass's own state over a session.
struct WorldState {
    WalkState walk;
    CameraState camera;
    CameraView view;                         // where this frame's camera is and looks at
    DebrisState debris;
    PartBatch batch;                         // the part pass's shapes, drawn together
    std::vector<PlacedOverlay> overlays;     // this frame's clothing and faces, drawn after the parts
    std::vector<PlacedFace> debrisFaces;     // this frame's faces of debris heads, drawn after the pieces
    GroundIndex ground;                      // this frame's parts filed for the shadows' ground look-ups
};

// What the world pass draws and from where.
struct WorldInputs {
    const std::vector<DrawPart>* parts = nullptr;  // the frame's interpolated parts
    zan::LightingParams lighting;
    std::string_view ownName;
    MazeRound maze;
    double yaw = 0;                // camera yaw, radians
    double distance = 0;           // eased camera distance
    bool firstPerson = false;
    bool mouseLocked = false;
    int width = 0, height = 0;     // drawable size
    double dt = 0;                 // frame step, 0 to 0.1 s
    int snapshots = 0;             // snapshots received so far
    unsigned int partTexture = 0;
    CatalogMeshes* meshes = nullptr;  // the session's catalog meshes; none when null
    const clothing::Cache* clothing = nullptr;          // the session's clothing; none when null
    bool shadows = false;          // draw the planar shadows
};

// The direction towards the sun at the time of day (hours), a unit vector
// that never dips below the horizon's 0.15.
zan::Vec3 sunDirection(double clock);

// Whether the part pass leaves the part out: transparent parts, and the
// followed character when the camera is inside it (all of it in a maze round
// closer than 2.4, else its head and what sits on it when zoomed in below 1).
bool hiddenFromCamera(const DrawPart& part, std::string_view followed, bool inMaze, double cameraDistance,
                      double easedDistance);

// The world pass: leaves the projection and the camera's model-view matrix
// in place for what is drawn in the world after it, and returns the camera.
// The pitch is the camera's, raised as placeCamera does for the next frame.
CameraView drawWorld(WorldState& world, double& pitch, const WorldInputs& inputs);

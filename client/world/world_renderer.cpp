/*
 * Draws one frame's world with fixed-function OpenGL, in an order the steps depend on. The walk
 * state is advanced first because placing parts and shadows reads it, and the camera matrix is
 * loaded before the light and the parts build on it. Shapes are gathered in the batch, while
 * clothing and faces are queued with their matrices and drawn once the batch has closed. Debris
 * then uses the same batch, and the shadows come last.
 */
#include "client/world/world_renderer.h"

#include <array>
#include <cmath>
#include <numbers>

#include <SDL_opengl.h>

#include "client/world/character_meshes.h"
#include "client/world/characters.h"
#include "client/world/faces.h"
#include "client/world/part_batch.h"
#include "client/world/shadows.h"
#include "client/world/sky.h"

namespace {

std::array<GLfloat, 4> opaque(zan::Color3 colour) {
    return {static_cast<GLfloat>(colour.r), static_cast<GLfloat>(colour.g), static_cast<GLfloat>(colour.b), 1};
}

// A maze round replaces the fog range and colour with its own constants; otherwise they come from
// the lighting, with the colour scaled for the time of day.
void applyFog(const zan::LightingParams& lighting, bool inMaze) {
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    const GLfloat start = static_cast<GLfloat>(inMaze ? kMazeFogStart : lighting.fogStart);
    const GLfloat end = static_cast<GLfloat>(inMaze ? kMazeFogEnd : lighting.fogEnd);
    const auto colour = opaque(inMaze ? kMazeSky : scaledColour(lighting.fog, skyFactor(lighting.clock)));
    glFogfv(GL_FOG_COLOR, colour.data());
    glFogf(GL_FOG_START, start);
    glFogf(GL_FOG_END, end);
}

// Set after the camera matrix, so the sun's direction is fixed in the world.
void applyLight(const zan::LightingParams& lighting) {
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    // Ambient and diffuse material follow the current GL colour, so a part's colour takes effect
    // without a separate material call.
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    // Normals are brought back to unit length after the model-view matrix, so scaled shapes are
    // not lit too bright or too dark.
    glEnable(GL_NORMALIZE);
    const double day = sunlight(lighting.clock);
    // Ambient light keeps 35% of its colour when `day` is 0 and reaches all of it at 1, while the
    // sun's light below goes to black.
    const auto ambient = opaque(scaledColour(lighting.ambient, 0.35 + 0.65 * day));
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient.data());
    const auto sunColour = opaque(scaledColour(lighting.sun, day * lighting.brightness));
    glLightfv(GL_LIGHT0, GL_DIFFUSE, sunColour.data());
    const zan::Vec3 sun = sunDirection(lighting.clock);
    // The fourth component 0 makes this a direction, not a place, so every part gets light from
    // the same side.
    const GLfloat position[4] = {static_cast<GLfloat>(sun.x), static_cast<GLfloat>(sun.y),
                                 static_cast<GLfloat>(sun.z), 0};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

bool startsWithAny(std::string_view name, std::initializer_list<std::string_view> prefixes) {
    for (std::string_view prefix : prefixes)
        if (name.starts_with(prefix)) return true;
    return false;
}

// The layers a character's torso or limb wears: pants, then a shirt over
// them, then a t-shirt over both.
void drawClothing(const DrawPart& part, const clothing::Cache& cache) {
    if (!clothing::wornOn(part.name)) return;
    const bool torso = part.name == "Torso";
    const float* data = torso ? zan::noob::torsoData.data() : zan::noob::limbData.data();
    const float* meshSize = torso ? zan::noob::torsoSize.data() : zan::noob::limbSize.data();
    const double partSize[3] = {part.size.x, part.size.y, part.size.z};
    // Blending makes the order matter: a later layer covers the earlier ones. An id of 0 means
    // that layer is not worn and is skipped.
    const std::pair<std::int32_t, clothing::Kind> layers[] = {{part.pants, clothing::Kind::Pants},
                                                               {part.shirt, clothing::Kind::Shirt},
                                                               {part.tshirt, clothing::Kind::TShirt}};
    for (const auto& [id, kind] : layers)
        if (id != 0)
            clothing::draw(part.name, kind, cache.get(static_cast<unsigned>(id)), data,
                           static_cast<int>(zan::noob::kBoxVertices), meshSize, partSize);
}

// Draws the part's shape in its own matrix and, if it wears clothing or a face, queues an overlay.
// The matrix pushed here is popped at the end, so the next part starts from the camera's matrix
// again.
void drawPart(const DrawPart& part, const WalkState& walk, bool inMaze, const WorldInputs& inputs, PartBatch& batch,
              std::vector<PlacedOverlay>& overlays) {
    glPushMatrix();
    placePart(part, walk);
    glBindTexture(GL_TEXTURE_2D, inputs.partTexture);
    // A catalog mesh replaces the shape; until it is loaded the part is not drawn.
    if (part.mesh != 0) {
        if (CatalogMesh* mesh = loadedMesh(inputs.meshes, part.mesh)) drawCatalogMesh(*mesh, part);
    } else if (!(part.hasYaw && drawCharMesh(part.name, part.size, part.colour))) {
        // Lighting is GL state that applies when the batch is drawn, not when a shape is added.
        // The first flush draws the waiting shapes lit, the second draws this box unlit before
        // lighting returns.
        if (inMaze && part.name == kMazeGlowingPart) {
            batch.flush();
            glDisable(GL_LIGHTING);
            drawBox(part.size, part.colour);
            batch.flush();
            glEnable(GL_LIGHTING);
        } else {
            drawBox(part.size, part.colour);
        }
    }
    const bool clothed = part.hasYaw && inputs.clothing && (part.shirt != 0 || part.pants != 0 || part.tshirt != 0);
    const bool faced = part.hasYaw && part.name == "Head" && part.face != "none";
    if (clothed || faced) {
        // The overlay points into the frame's part list, so that list must stay unchanged until
        // the overlays are drawn.
        PlacedOverlay overlay{{}, &part};
        // The matrix read back already contains the camera, which is why drawOverlays loads it
        // instead of multiplying by it.
        glGetDoublev(GL_MODELVIEW_MATRIX, overlay.matrix.data());
        overlays.push_back(overlay);
    }
    glPopMatrix();
}

// Clothing, then the face, over each part that the closed batch has drawn.
void drawOverlays(const std::vector<PlacedOverlay>& overlays, const clothing::Cache* clothing) {
    // An overlay may be queued for clothing alone or for a face alone, so both conditions are
    // tested again here.
    for (const PlacedOverlay& overlay : overlays) {
        const DrawPart& part = *overlay.part;
        glPushMatrix();
        glLoadMatrixd(overlay.matrix.data());
        if (clothing) drawClothing(part, *clothing);
        if (part.name == "Head" && part.face != "none") drawFace(part.size, part.face);
        glPopMatrix();
    }
}

}  // namespace

zan::Vec3 sunDirection(double clock) {
    // Maps 6 o'clock to angle 0, noon to a quarter turn and 18 o'clock to a half turn. At noon the
    // vector is (0, 1, 0.35), which comes out as about (0, 0.94, 0.33).
    const double a = (clock - 6) / 12 * std::numbers::pi;
    // The floor of 0.15 keeps the light coming from above at night, and the constant 0.35 also
    // keeps the length from being zero.
    const zan::Vec3 v{0.7 * std::cos(a), std::max(std::sin(a), 0.15), 0.35};
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / length, v.y / length, v.z / length};
}

bool hiddenFromCamera(const DrawPart& part, std::string_view followed, bool inMaze, double cameraDistance,
                      double easedDistance) {
    // Only full transparency hides a part here; at 0.5 it still goes to the part pass.
    if (part.transparency >= 1) return true;
    const bool followedCharacter = part.hasYaw && part.model == followed;
    // In a maze round with the camera farther off than this, the zoom rule below still applies.
    if (inMaze && cameraDistance < kMazeHideDistance) return followedCharacter;
    // The trailing spaces matter: "Hat 1" matches, "Hatch" does not. The head itself has no suffix
    // and is compared whole.
    return followedCharacter && easedDistance < 1 &&
           (part.name == "Head" || startsWithAny(part.name, {"Hat ", "Hair ", "Head ", "Accessory ", "Face "}));
}

// Null `inputs.parts` is drawn as an empty world, so sky, camera and debris still get their turn.
CameraView drawWorld(WorldState& world, double& pitch, const WorldInputs& inputs) {
    static const std::vector<DrawPart> kNoParts;
    const std::vector<DrawPart>& parts = inputs.parts ? *inputs.parts : kNoParts;
    const bool inMaze = inputs.maze.active();

    advanceWalk(world.walk, parts, inputs.dt, inputs.snapshots);
    clearWorld(inMaze ? kMazeSky : skyColour(inputs.lighting), inputs.width, inputs.height);

    CameraInputs camera;
    camera.yaw = inputs.yaw;
    camera.distance = inputs.distance;
    camera.firstPerson = inputs.firstPerson;
    camera.mouseLocked = inputs.mouseLocked;
    camera.ownName = inputs.ownName;
    camera.maze = inputs.maze;
    // `pitch` goes in by reference and may come back changed for the caller's next frame.
    const CameraView view = placeCamera(world.camera, pitch, camera, parts);
    loadCamera(world.camera, view, inputs.width, inputs.height);
    world.view = view;

    applyFog(inputs.lighting, inMaze);
    applyLight(inputs.lighting);
    updateDebris(world.debris, parts, inputs.dt);

    // Sets depth, texture and blend state afresh, so the part pass does not depend on what was
    // drawn before it.
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    const std::string_view followed = inputs.maze.followed(inputs.ownName);
    world.batch.open();
    std::vector<PlacedOverlay>& overlays = world.overlays;
    // Drops last frame's pointers into the old part list while keeping the vector's storage for
    // reuse.
    overlays.clear();
    for (const DrawPart& part : parts)
        if (!hiddenFromCamera(part, followed, inMaze, view.distance, inputs.distance))
            drawPart(part, world.walk, inMaze, inputs, world.batch, overlays);
    // Closing has to come before the overlays: they blend over surfaces that must already be in
    // the frame.
    world.batch.close();
    drawOverlays(overlays, inputs.clothing);
    drawDebris(world.debris.pieces, inputs.meshes, inputs.partTexture, world.batch, world.debrisFaces);
    // Shadows get the whole part list, including parts hiddenFromCamera left out, so the player's
    // own character is still passed on in first person.
    if (inputs.shadows) drawShadows(parts, world.walk, world.ground);
    return view;
}

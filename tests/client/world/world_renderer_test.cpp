// The world pass drawn into a hidden window from hand-made part lists: sky,
// parts in their colour, sunlight by face angle, fog, characters with their
// pose and faces, and the parts that are left out.
#include <gtest/gtest.h>

#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "client/gui/gui.h"
#include "client/world/characters.h"
#include "client/world/faces.h"
#include "client/world/world_renderer.h"
#include "tests/gui/gui_tree.h"
#include "tests/support/gl_window.h"

namespace {

using Rgb = std::array<int, 3>;

DrawPart box(zan::Vec3 position, zan::Vec3 size, zan::Color3 colour) {
    DrawPart part;
    part.name = "Part";
    part.position = position;
    part.size = size;
    part.colour = colour;
    return part;
}

DrawPart characterPart(const std::string& model, const std::string& name, zan::Vec3 position, zan::Vec3 origin,
                       zan::Vec3 size, zan::Color3 colour, double yaw = 0) {
    DrawPart part = box(position, size, colour);
    part.name = name;
    part.model = model;
    part.origin = origin;
    part.yaw = yaw;
    part.hasYaw = true;
    return part;
}

void expectNear(const Rgb& actual, const Rgb& expected, int tolerance = 1) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "channel " << i;
}

class WorldDrawing : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.ok()) << SDL_GetError();
        inputs.width = gl.width();
        inputs.height = gl.height();
        inputs.ownName = "Ann";
        inputs.snapshots = 5;
        inputs.distance = 20;
        // Flat light: every lit surface shows exactly its colour.
        inputs.lighting.ambient = {1, 1, 1};
        inputs.lighting.sun = {0, 0, 0};
    }
    CameraView draw(const std::vector<DrawPart>& parts) {
        inputs.parts = &parts;
        return drawWorld(world, pitch, inputs);
    }
    // The window pixel (y downwards) that a world point lands on, through the
    // matrices the world pass left in place.
    SDL_Point project(zan::Vec3 p) const { return gl.project(p.x, p.y, p.z); }
    Rgb at(zan::Vec3 p) const {
        const SDL_Point pixel = project(p);
        return gl.pixel(pixel.x, pixel.y);
    }

    GlWindow gl{320, 240};
    WorldState world;
    double pitch = 0.45;
    WorldInputs inputs;
};

TEST_F(WorldDrawing, EmptyWorldIsAllSky) {
    inputs.lighting = {};
    draw({});
    EXPECT_EQ(gl.litPixels(0, 0, gl.width(), gl.height(), 135 + 189 + 235), gl.width() * gl.height());
    expectNear(gl.pixel(0, 0), {135, 189, 235}, 0);

    inputs.lighting.clock = 0;  // night darkens the sky
    draw({});
    expectNear(gl.pixel(5, 5), {16, 23, 28});

    inputs.maze.mode = "lobby";
    draw({});
    expectNear(gl.pixel(5, 5), {28, 38, 59});
}

TEST_F(WorldDrawing, PartsShowTheirColourWhereTheCameraLooks) {
    // Without a character to follow the camera looks at (0, 6.5, 0) from
    // 20 units away, behind it on +z and above.
    const CameraView view = draw({box({0, 6.5, 0}, {4, 4, 4}, {0.8, 0.2, 0.2})});
    EXPECT_NEAR(view.target.y, 6.5, 1e-12);
    EXPECT_NEAR(view.eye.z, 20 * std::cos(0.45), 1e-12);
    expectNear(gl.pixel(gl.width() / 2, gl.height() / 2), {204, 51, 51});
    expectNear(gl.pixel(2, 2), {135, 189, 235}, 0);
}

TEST_F(WorldDrawing, OverlappingShadowsDarkenOnce) {
    // Two boxes hovering over a grey floor; their shadows fall towards -x
    // and -z and overlap around (-2.5, -2.5).
    const std::vector<DrawPart> parts{box({0, -0.5, 0}, {40, 1, 40}, {0.5, 0.5, 0.5}),
                                      box({0, 5, 0}, {2, 2, 2}, {1, 1, 1}), box({0, 5, -1.5}, {2, 2, 2}, {1, 1, 1})};
    inputs.shadows = true;
    draw(parts);
    const int shaded = static_cast<int>(128 * 0.65);
    expectNear(at({-2.5, 0, -1}), {shaded, shaded, shaded}, 2);    // the first box's alone
    expectNear(at({-2.5, 0, -2.5}), {shaded, shaded, shaded}, 2);  // both
    expectNear(at({2, 0, 2}), {128, 128, 128});                    // none

    inputs.shadows = false;
    draw(parts);
    expectNear(at({-2.5, 0, -2.5}), {128, 128, 128});
}

TEST_F(WorldDrawing, ABoxInAnOpenBatchIsDrawnWhenTheBatchIsAndWhereItWasPlaced) {
    inputs.lighting.sky = {0, 0, 0};  // a black sky: lit pixels are the box's
    draw({});                         // projection, camera, light
    const auto turnedBox = [] {
        glPushMatrix();
        glTranslated(0, 6.5, 0);
        glRotated(30, 0, 1, 0);
        drawBox({4, 4, 4}, {0.8, 0.2, 0.2});
        glPopMatrix();
    };
    turnedBox();  // no batch open: drawn at once
    const int alone = gl.litPixels(0, 0, gl.width(), gl.height());
    ASSERT_GT(alone, 0);
    const Rgb centre = gl.pixel(gl.width() / 2, gl.height() / 2);

    draw({});
    PartBatch batch;
    batch.open();
    turnedBox();
    glTranslated(50, 0, 0);  // later matrix changes do not move what was added
    EXPECT_EQ(gl.litPixels(0, 0, gl.width(), gl.height()), 0);
    batch.close();
    EXPECT_EQ(gl.litPixels(0, 0, gl.width(), gl.height()), alone);
    expectNear(gl.pixel(gl.width() / 2, gl.height() / 2), centre, 0);
    EXPECT_EQ(openPartBatch(), nullptr);
}

// A SurfaceGui on a wall seen from afar: the canvas covers its face at every
// distance the depth buffer reaches, without stripes of the wall between.
TEST_F(WorldDrawing, AFarSurfaceGuiCoversItsFaceWithoutStripes) {
    DrawPart wall = box({0, 6.5, 0}, {120, 80, 2}, {0.8, 0.2, 0.2});
    wall.id = 1;
    guiclient::Gui gui;
    gui.playerGui = zan::Instance::create("PlayerGui", "");
    const auto sign = zan::test::node("SurfaceGui", "Sign", gui.playerGui,
                                      {{"_SurfacePartId", 1.0}, {"Face", std::string("Back")}});
    zan::test::node("Frame", "Green", sign,
                    {{"Size", zan::test::fraction(1, 1)}, {"BackgroundColor3", zan::Color3{0, 1, 0}}});
    for (const double distance : {60.0, 137.0, 217.0, 400.0, 550.0}) {
        SCOPED_TRACE(distance);
        inputs.distance = distance;
        const std::vector<DrawPart> parts{wall};
        const CameraView view = draw(parts);
        gui.drawSurfaces(parts, view.eye, view.target, gl.width(), gl.height(), 0);
        ASSERT_EQ(gui.surfaceViews.size(), 1u);
        // The canvas's inside, a little in from its edges, in window pixels.
        // Seen from above, the face narrows towards its bottom.
        const SDL_Point topLeft = project({-55, 42, 1}), bottomLeft = project({-55, -29, 1});
        const SDL_Point topRight = project({55, 42, 1}), bottomRight = project({55, -29, 1});
        const int left = std::max({topLeft.x, bottomLeft.x, 0}), top = std::max({topLeft.y, topRight.y, 0});
        const int right = std::min({topRight.x, bottomRight.x, gl.width()});
        const int bottom = std::min({bottomLeft.y, bottomRight.y, gl.height()});
        ASSERT_LT(left + 4, right);
        ASSERT_LT(top + 4, bottom);
        int notGreen = 0;
        for (const Rgb& pixel : gl.region(left, top, right - left, bottom - top))
            if (pixel != Rgb{0, 255, 0}) ++notGreen;
        EXPECT_EQ(notGreen, 0);
    }
}

TEST_F(WorldDrawing, SunlightFollowsTheFaceAngle) {
    inputs.lighting.ambient = {0, 0, 0};
    inputs.lighting.sun = {1, 1, 1};
    inputs.lighting.clock = 12;  // the sun along (0, 1, 0.35)
    draw({box({0, 0, 0}, {8, 8, 8}, {1, 1, 1})});
    const double length = std::hypot(1.0, 0.35);
    const int top = static_cast<int>(std::lround(255 / length));
    const int front = static_cast<int>(std::lround(255 * 0.35 / length));
    expectNear(at({0, 4, 0}), {top, top, top}, 2);
    expectNear(at({0, 0, 4}), {front, front, front}, 2);

    inputs.lighting.clock = 0;  // no sun at night
    draw({box({0, 0, 0}, {8, 8, 8}, {1, 1, 1})});
    expectNear(at({0, 4, 0}), {0, 0, 0});
}

TEST_F(WorldDrawing, FogCoversFarParts) {
    inputs.lighting.fog = {1, 0.5, 0};
    inputs.lighting.fogStart = 25;
    inputs.lighting.fogEnd = 60;
    const zan::Color3 red{0.8, 0.2, 0.2};
    draw({box({0, 6.5, -80}, {30, 30, 2}, red), box({-3, 6.5, 4}, {1, 1, 1}, red)});
    expectNear(at({0, 6.5, -79}), {255, 128, 0});  // beyond the fog's end
    expectNear(at({-3, 6.5, 4.5}), {204, 51, 51});  // before its start
    expectNear(gl.pixel(2, 2), {135, 189, 235}, 0);  // the sky is clear of it
}

TEST_F(WorldDrawing, LeftOutParts) {
    DrawPart clear = box({0, 6.5, 0}, {4, 4, 4}, {0.8, 0.2, 0.2});
    clear.transparency = 1;
    DrawPart mesh = box({0, 6.5, 0}, {4, 4, 4}, {0.8, 0.2, 0.2});
    mesh.mesh = 12;  // a catalog mesh that has not arrived
    draw({clear, mesh});
    expectNear(gl.pixel(gl.width() / 2, gl.height() / 2), {135, 189, 235}, 0);

    DrawPart glass = clear;
    glass.transparency = 0.5;  // drawn as if opaque
    draw({glass});
    expectNear(gl.pixel(gl.width() / 2, gl.height() / 2), {204, 51, 51});
}

TEST_F(WorldDrawing, CharactersStandByTheirYawAndLookAtTheirFront) {
    const zan::Color3 blue{0.2, 0.3, 0.8}, skin{1, 1, 0};
    const std::vector<DrawPart> parts{
        // Ann, followed by the camera, shows it the back of her head.
        characterPart("Ann", "Torso", {0, 3, 0}, {0, 3, 0}, {2, 2, 1}, blue),
        characterPart("Ann", "Head", {0, 4.5, 0}, {0, 3, 0}, {2, 1, 1}, skin),
        // Bob is turned round to face the camera.
        characterPart("Bob", "Torso", {6, 3, 0}, {6, 3, 0}, {2, 2, 1}, blue, std::numbers::pi),
        characterPart("Bob", "Head", {6, 4.5, 0}, {6, 3, 0}, {2, 1, 1}, skin, std::numbers::pi),
        // A tool held out to Bob's right, turned with him.
        characterPart("Bob", "Tool", {8, 3, 0}, {6, 3, 0}, {1, 1, 1}, {0.1, 0.9, 0.1}, std::numbers::pi),
    };
    const CameraView view = draw(parts);
    EXPECT_NEAR(view.target.y, 4.5, 1e-12);
    expectNear(gl.pixel(gl.width() / 2, gl.height() / 2), {255, 255, 0});
    expectNear(at({0, 3, 0.5}), {51, 77, 204});
    expectNear(at({6, 3, -0.5}), {51, 77, 204});

    // Faces are dark strokes: on Bob's head, none on the back of Ann's.
    const auto darkPixels = [&](zan::Vec3 centre) {
        const SDL_Point low = project({centre.x - 0.9, centre.y - 0.45, centre.z});
        const SDL_Point high = project({centre.x + 0.9, centre.y + 0.45, centre.z});
        int dark = 0;
        for (const Rgb& c : gl.region(low.x, high.y, high.x - low.x, low.y - high.y))
            if (c[0] + c[1] + c[2] < 300) ++dark;
        return dark;
    };
    EXPECT_GT(darkPixels({6, 4.5, 0.5}), 5);
    EXPECT_EQ(darkPixels({0, 4.5, 0.5}), 0);

    // Turned by pi about Bob's origin, the tool stands on his other side.
    expectNear(at({4, 3, 0.5}), {26, 230, 26});
    EXPECT_NE(at({8, 3, 0.5}), (Rgb{26, 230, 26}));
}

// The face is drawn unlit in white; the body part after it in the head's
// own colour must still show that colour, not the face's white.
TEST_F(WorldDrawing, APartAfterAFaceKeepsItsColour) {
    const zan::Color3 skin{1, 0.85, 0.3};
    const std::vector<DrawPart> parts{
        characterPart("Bob", "Head", {0, 6.5, 0}, {0, 6.5, 0}, {2, 1, 1}, skin, std::numbers::pi),
        characterPart("Bob", "Left Arm", {-3, 6.5, 0}, {0, 6.5, 0}, {1, 2, 1}, skin, std::numbers::pi),
    };
    draw(parts);
    expectNear(at({3, 6.5, 0.5}), {255, 217, 77});
}

TEST_F(WorldDrawing, AHeldToolRaisesTheArmForward) {
    // Facing away from the camera (towards -z), the arm hangs from its
    // shoulder at y = 7, then points forward from 0.5 lower.
    DrawPart arm = characterPart("Bob", "Right Arm", {0, 6, 0}, {0, 6, 0}, {1, 2, 1}, {0.9, 0.1, 0.1});
    const Rgb red{230, 26, 26};
    draw({arm});
    expectNear(at({0, 5.2, 0.5}), red);
    EXPECT_NE(at({0, 7, -1.5}), red);
    arm.hasArm = true;
    arm.armAngle = 90;
    draw({arm});
    expectNear(at({0, 7, -1.5}), red);
    EXPECT_NE(at({0, 5.2, 0.5}), red);
}

TEST_F(WorldDrawing, TheMazeShadowEyeGlowsUnlit) {
    inputs.lighting.ambient = {0, 0, 0};
    inputs.maze.mode = "lobby";
    DrawPart eye = box({-3, 6.5, -3}, {1, 1, 1}, {0.9, 0.9, 0.1});
    eye.name = "ShadowEye";
    DrawPart plain = box({3, 6.5, -3}, {1, 1, 1}, {0.9, 0.9, 0.1});
    draw({eye, plain});
    expectNear(at({-3, 6.5, -2.5}), {230, 230, 26}, 4);  // the maze fog starts at 20
    expectNear(at({3, 6.5, -2.5}), {0, 0, 0}, 4);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
}

TEST_F(WorldDrawing, FacesPutBackTheStateTheyChange) {
    draw({});
    glEnable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDepthMask(GL_TRUE);
    glColor4d(0.5, 0.25, 0.75, 1);
    drawFace({2, 1, 1}, "cool");
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_TRUE(depthWrites);
    GLdouble colour[4];
    glGetDoublev(GL_CURRENT_COLOR, colour);
    EXPECT_NEAR(colour[1], 0.25, 1e-6);
    // Each picture is made once.
    EXPECT_EQ(faceTexture("cool"), faceTexture("cool"));
    EXPECT_EQ(faceTexture("smile"), faceTexture("unknown"));
    EXPECT_NE(faceTexture("smile"), faceTexture("happy"));
}

TEST_F(WorldDrawing, BodyMeshesAreOnlyForBodyParts) {
    for (const char* name : {"Head", "Torso", "Left Arm", "Right Arm", "Left Leg", "Right Leg"})
        EXPECT_TRUE(drawCharMesh(name, {1, 2, 1}, {1, 1, 1})) << name;
    for (const char* name : {"LeftArm", "left arm", "head", "Hat Cap", ""})
        EXPECT_FALSE(drawCharMesh(name, {1, 2, 1}, {1, 1, 1})) << name;
}

}  // namespace

// The camera's placement: the followed character, over the shoulder, the
// maze round's walls, the projection and the view matrix.
#include <gtest/gtest.h>

#include <cmath>

#include "client/world/camera.h"
#include "client/world/world_renderer.h"

namespace {

// A piece of scenery: the model stays empty and hasYaw is left at its default, unlike in
// characterPart.
DrawPart box(zan::Vec3 position, zan::Vec3 size, std::string name = "Wall") {
    DrawPart part;
    part.name = std::move(name);
    part.position = position;
    part.size = size;
    return part;
}

// hasYaw marks the part as a character's. Such parts do not stop the maze camera, and
// hiddenFromCamera hides the followed head only when it is set.
DrawPart characterPart(std::string model, std::string name, zan::Vec3 position) {
    DrawPart part;
    part.model = std::move(model);
    part.name = std::move(name);
    part.position = position;
    part.origin = position;
    part.hasYaw = true;
    return part;
}

TEST(Camera, StandsBehindAndAboveTheTarget) {
    CameraState state;
    double pitch = 0.45;
    CameraInputs inputs;
    inputs.distance = 20;
    inputs.ownName = "Ann";
    const std::vector<DrawPart> parts{characterPart("Ann", "Torso", {1, 3, 2})};
    const CameraView view = placeCamera(state, pitch, inputs, parts);
    EXPECT_EQ(state.focus.y, 3);
    // The target is 1.5 above the torso, so 3 becomes 4.5. From there the eye goes 20 along the
    // pitch of 0.45, about 8.70 up and 18.01 towards +z at yaw 0.
    EXPECT_NEAR(view.target.x, 1, 1e-12);
    EXPECT_NEAR(view.target.y, 4.5, 1e-12);
    EXPECT_NEAR(view.eye.x, 1, 1e-12);
    EXPECT_NEAR(view.eye.y, 4.5 + 20 * std::sin(0.45), 1e-12);
    EXPECT_NEAR(view.eye.z, 2 + 20 * std::cos(0.45), 1e-12);
    EXPECT_EQ(view.distance, 20);
}

TEST(Camera, FollowsTheLastTorsoOfTheFollowedNameAndKeepsItWhenGone) {
    const std::vector<DrawPart> parts{characterPart("Ann", "Torso", {1, 0, 0}), characterPart("Bob", "Torso", {2, 0, 0}),
                                      characterPart("Ann", "Head", {3, 0, 0}), characterPart("Ann", "Torso", {4, 0, 0}),
                                      box({5, 0, 0}, {1, 1, 1}, "Torso")};
    // Ann has torsos at 1 and 4 and the later one wins. Her head at 3 does not count, nor does the
    // box at 5, which is called Torso but belongs to no model.
    EXPECT_EQ(followedFocus(parts, "Ann", {0, 5, 0}).x, 4);
    EXPECT_EQ(followedFocus(parts, "Bob", {0, 5, 0}).x, 2);
    // With nobody to follow, the third argument comes back, which lets the camera stay where it
    // was.
    EXPECT_EQ(followedFocus(parts, "Cy", {7, 5, 0}).x, 7);

    // A maze spectator follows the watched player instead of its own.
    CameraState state;
    double pitch = 0.45;
    CameraInputs inputs;
    inputs.distance = 20;
    inputs.ownName = "Ann";
    inputs.maze.watched = "Bob";
    placeCamera(state, pitch, inputs, parts);
    EXPECT_EQ(state.focus.x, 2);
    // The watched player is missing from this empty list, so the focus kept in state from the call
    // before is used again.
    placeCamera(state, pitch, inputs, {});
    EXPECT_EQ(state.focus.x, 2);
}

TEST(Camera, LooksOverTheShoulderWhenLockedOrInAMaze) {
    struct Case {
        bool locked;
        std::string_view mode, watched;
        bool shoulder;
    };
    // The last case shows that watching somebody is enough for the shoulder view, even though the
    // mode is not "maze".
    for (const Case& c : {Case{false, "", "", false}, Case{true, "", "", true}, Case{false, "maze", "", true},
                          Case{false, "lobby", "", false}, Case{false, "lobby", "Bob", true}}) {
        SCOPED_TRACE(testing::Message() << c.locked << " '" << c.mode << "' '" << c.watched << "'");
        CameraState state;
        state.focus = {0, 0, 0};
        double pitch = 0.45;
        CameraInputs inputs;
        inputs.yaw = 0.5;
        inputs.distance = 5;
        inputs.mouseLocked = c.locked;
        inputs.maze.mode = c.mode;
        inputs.maze.watched = c.watched;
        const CameraView view = placeCamera(state, pitch, inputs, {});
        // The shoulder lies 1.55 to the camera's right, along (cos yaw, -sin yaw): at yaw 0.5 that
        // is about 1.36 in x and -0.74 in z.
        EXPECT_NEAR(view.target.x, c.shoulder ? 1.55 * std::cos(0.5) : 0, 1e-12);
        EXPECT_NEAR(view.target.z, c.shoulder ? -1.55 * std::sin(0.5) : 0, 1e-12);
    }
}

TEST(Camera, PitchIsRaisedForTheNextFrameOutsideFirstPerson) {
    CameraState state;
    double pitch = -0.5;
    CameraInputs inputs;
    inputs.distance = 10;
    const CameraView view = placeCamera(state, pitch, inputs, {});
    // The pitch is passed by reference and raised to at least 0.05 after the view is worked out,
    // so the caller gets a changed value back. In first person it is left alone, so the player can
    // look up.
    EXPECT_EQ(pitch, 0.05);
    EXPECT_NEAR(view.dir.y, std::sin(-0.5), 1e-12);  // this frame keeps the old pitch

    pitch = -0.5;
    inputs.firstPerson = true;
    placeCamera(state, pitch, inputs, {});
    EXPECT_EQ(pitch, -0.5);
}

TEST(Camera, MazeWallsPullTheCameraIn) {
    CameraInputs inputs;
    inputs.distance = 9;
    inputs.maze.mode = "maze";
    inputs.firstPerson = true;  // keeps the target on the focus, for simple numbers
    CameraState state;
    state.focus = {0, -1.5, 0};  // target at the origin
    double pitch = 0;            // dir = (0, 0, 1)
    // Captures by reference, so the later changes to inputs.distance and inputs.maze.mode apply to
    // the calls after them. No part given here belongs to the followed name, so the focus stays
    // fixed throughout.
    const auto distanceWith = [&](const DrawPart& part) {
        return placeCamera(state, pitch, inputs, std::vector<DrawPart>{part}).distance;
    };
    // The wall's near face is at 2 - 0.5 = 1.5. The camera stops 0.45 short of the sample that
    // hits, so 1.1 means a hit at 1.55.
    EXPECT_NEAR(distanceWith(box({0, 0, 2}, {1, 1, 1})), 1.1, 1e-12);
    // The name matters as well as the shape: the same box called Glass leaves the camera at its
    // full 9.
    EXPECT_EQ(distanceWith(box({0, 0, 2}, {1, 1, 1}, "Glass")), 9);
    DrawPart gone = box({0, 0, 2}, {1, 1, 1});
    gone.transparency = 1;
    EXPECT_EQ(distanceWith(gone), 9);
    DrawPart halfSeen = box({0, 0, 2}, {1, 1, 1});
    halfSeen.transparency = 0.5;
    EXPECT_NEAR(distanceWith(halfSeen), 1.1, 1e-12);
    EXPECT_EQ(distanceWith(characterPart("Bob", "Torso", {0, 0, 2})), 9);
    EXPECT_NEAR(distanceWith(box({0, 0, 0.5}, {1, 1, 1})), 0.65, 1e-12);  // never closer than 0.65
    EXPECT_EQ(distanceWith(box({0, 0, 9.5}, {1, 1, 1})), 9);  // beyond the camera

    inputs.distance = 40;  // a maze camera stays within 15
    EXPECT_EQ(placeCamera(state, pitch, inputs, {}).distance, 15);
    // The near face is at 15.3 - 0.5 = 14.8, yet the sample at 14.75 already counts as a hit, so
    // walls are felt slightly before their surface.
    EXPECT_NEAR(distanceWith(box({0, 0, 15.3}, {1, 1, 1})), 14.75 - 0.45, 1e-9);  // the 36th sample

    inputs.maze.mode = "";  // outside a maze round nothing stops the camera
    inputs.distance = 9;
    EXPECT_EQ(distanceWith(box({0, 0, 2}, {1, 1, 1})), 9);
}

TEST(Camera, ZoomedFullyInTheCameraSitsOnItsTarget) {
    CameraState state;
    double pitch = 0.45;
    CameraInputs inputs;
    inputs.distance = 0.01;
    // With no mode set, a distance of 0.01 is raised to 0.02, which keeps the eye apart from the
    // target. In the lobby below, 0 passes through and the two meet, a case viewMatrix must be
    // able to handle.
    EXPECT_EQ(placeCamera(state, pitch, inputs, {}).distance, 0.02);
    inputs.maze.mode = "lobby";
    inputs.distance = 0;
    const CameraView view = placeCamera(state, pitch, inputs, {});
    EXPECT_EQ(view.distance, 0);
    EXPECT_EQ(view.eye.x, view.target.x);
    EXPECT_EQ(view.eye.z, view.target.z);
}

TEST(Camera, ViewMatrixKeepsItsLastDirectionWhenTheEyeReachesTheTarget) {
    CameraState state;
    const std::array<double, 16> away = viewMatrix(state, {0, 0, 10}, {0, 0, 0});
    // Looking down -z from z = 10: the identity turned, then moved by -10.
    const std::array<double, 16> expected{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(away[i], expected[i], 1e-12) << i;

    // Called only for its effect on state.look; the matrix is not needed.
    viewMatrix(state, {3, 0, 0}, {0, 0, 0});  // now looking down -x
    // With the eye on the target there is no direction to normalise, and dividing by the zero
    // length would fill the matrix with NaN. The direction remembered in state is used instead.
    const std::array<double, 16> onTarget = viewMatrix(state, {1, 2, 3}, {1, 2, 3});
    for (double value : onTarget) EXPECT_TRUE(std::isfinite(value));
    EXPECT_NEAR(onTarget[2], 1, 1e-12);  // -f.x: still looking down -x
    EXPECT_NEAR(state.look.x, -1, 1e-12);
}

TEST(Camera, SixtyDegreeFieldOfView) {
    // The half height is 0.3 * tan(30 degrees), about 0.1732, and the width follows the aspect:
    // times 1280 / 720 gives 0.3079. A height of 0 counts as 1, so 100 x 0 gives 100 times the
    // half height rather than a division by zero.
    EXPECT_DOUBLE_EQ(frustumHalfWidth(1280, 720), 0.30792014356780034);
    EXPECT_DOUBLE_EQ(frustumHalfWidth(720, 720), 0.1732050807568877);
    EXPECT_DOUBLE_EQ(frustumHalfWidth(100, 0), 17.32050807568877);
}

TEST(WorldPass, SunFollowsTheClock) {
    const zan::Vec3 morning = sunDirection(6);
    // At 6 o'clock the direction is (0.7, 0.15, 0.35) before it is scaled to length 1; at noon it
    // is (0, 1, 0.35).
    const double length = std::hypot(0.7, 0.15, 0.35);
    EXPECT_NEAR(morning.x, 0.7 / length, 1e-12);
    EXPECT_NEAR(morning.y, 0.15 / length, 1e-12);
    EXPECT_NEAR(morning.z, 0.35 / length, 1e-12);
    const zan::Vec3 noon = sunDirection(12);
    EXPECT_NEAR(noon.y, 1 / std::hypot(1.0, 0.35), 1e-12);
    EXPECT_NEAR(noon.x, 0, 1e-12);
    EXPECT_GT(sunDirection(0).y, 0);  // never below the horizon
}

TEST(WorldPass, TheFollowedHeadHidesWhenTheCameraIsInIt) {
    struct Case {
        std::string model, name;
        bool hasYaw;
        bool inMaze;
        double cameraDistance, eased;
        bool hidden;
    };
    // Outside a maze the eased distance must be below 1, and then the head and names starting with
    // a word such as "Hat " are hidden. The space belongs to the match, so "Hat" and "Headband"
    // stay. In a maze a cameraDistance below 2.4 hides the whole followed character; at 2.4 the
    // head rule applies again, still by the eased distance.
    const Case cases[] = {
        {"Ann", "Head", true, false, 0.5, 0.5, true},
        {"Ann", "Hat Cap", true, false, 0.5, 0.5, true},
        {"Ann", "Hair Long", true, false, 0.5, 0.5, true},
        {"Ann", "Head Band", true, false, 0.5, 0.5, true},
        {"Ann", "Accessory Scarf", true, false, 0.5, 0.5, true},
        {"Ann", "Face Mask", true, false, 0.5, 0.5, true},
        {"Ann", "Hat", true, false, 0.5, 0.5, false},
        {"Ann", "Headband", true, false, 0.5, 0.5, false},
        {"Ann", "Torso", true, false, 0.5, 0.5, false},
        {"Bob", "Head", true, false, 0.5, 0.5, false},
        {"Ann", "Head", false, false, 0.5, 0.5, false},
        {"Ann", "Head", true, false, 1, 1, false},
        {"Ann", "Torso", true, true, 2, 2, true},    // a maze camera inside 2.4 hides the whole character
        {"Ann", "Torso", true, true, 2.4, 0.5, false},
        {"Ann", "Head", true, true, 2.4, 0.5, true},
        {"Bob", "Torso", true, true, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model + "/" + c.name);
        DrawPart part = characterPart(c.model, c.name, {});
        part.hasYaw = c.hasYaw;
        EXPECT_EQ(hiddenFromCamera(part, "Ann", c.inMaze, c.cameraDistance, c.eased), c.hidden);
    }
    // A fully transparent part is skipped whatever its owner or the distance, but 0.99 is still
    // drawn.
    DrawPart clear = box({}, {1, 1, 1});
    clear.transparency = 1;
    EXPECT_TRUE(hiddenFromCamera(clear, "Ann", false, 20, 20));
    clear.transparency = 0.99;
    EXPECT_FALSE(hiddenFromCamera(clear, "Ann", false, 20, 20));
}

}  // namespace

// The player's controls as plain rules: mouse look, zoom, easing, the
// movement axes, the "input" message and letting go of the keys.
#include <gtest/gtest.h>

#include <SDL_scancode.h>

#include <cmath>
#include <numbers>

#include "client/controls.h"

namespace {

// The three values lie on one line, 0.0016 + 0.0128 times the sensitivity, so a sensitivity of 0
// still turns the camera.
TEST(Controls, LookSpeedFollowsTheSensitivity) {
    EXPECT_DOUBLE_EQ(lookSpeed(0), 0.0016);
    EXPECT_DOUBLE_EQ(lookSpeed(0.5), 0.008);
    EXPECT_DOUBLE_EQ(lookSpeed(1), 0.0144);

    Controls controls;
    // At sensitivity 0.5 the speed is 0.008: 100 units to the right give -0.8, and 1000 to the
    // left then add 8, ending at 7.2, more than a full turn.
    lookAround(controls, 100, 0, 0.5);  // to the right turns the yaw down
    EXPECT_DOUBLE_EQ(controls.yaw, -0.8);
    lookAround(controls, -1000, 0, 0.5);
    EXPECT_DOUBLE_EQ(controls.yaw, 7.2);  // never wrapped
}

TEST(Controls, PitchStaysAboveTheGroundOutsideFirstPerson) {
    Controls controls;
    // 1000 units change the pitch by 8, far beyond either limit, so the exact limits come out
    // whatever pitch the controls start with.
    lookAround(controls, 0, -1000, 0.5);
    EXPECT_EQ(controls.pitch, 0.05);
    lookAround(controls, 0, 1000, 0.5);
    EXPECT_EQ(controls.pitch, 1.45);

    // In first person the lower limit drops from 0.05 to -1.45, the mirror of the upper one.
    controls.firstPerson = true;
    lookAround(controls, 0, -1000, 0.5);
    EXPECT_EQ(controls.pitch, -1.45);
}

TEST(Controls, WheelZoomsWithinLimitsAndSnapsToFirstPerson) {
    struct Case {
        double from, wheel, to;
    };
    // One wheel step is 1.5, the far limit is 60, and a result below 2 becomes 0. So 3.4 - 1.5 =
    // 1.9 snaps to 0 while 3.5 - 1.5 = 2 stays, and from 0 a single step out (1.5) falls back to 0
    // where two at once reach 3.
    for (const Case& c : {Case{20, 1, 18.5}, Case{2.5, 1, 0}, Case{30, -50, 60}, Case{0, -1, 0}, Case{0, -2, 3},
                          Case{3.4, 1, 0}, Case{3.5, 1, 2}}) {
        SCOPED_TRACE(testing::Message() << c.from << " by " << c.wheel);
        Controls controls;
        controls.targetDistance = c.from;
        zoom(controls, c.wheel);
        EXPECT_DOUBLE_EQ(controls.targetDistance, c.to);
    }
}

TEST(Controls, DistanceEasesTowardsTheTarget) {
    Controls controls;
    controls.distance = 20;
    controls.targetDistance = 10;
    // The gap shrinks by exp(-18 * seconds): no time leaves it alone, and 0.1 s takes the gap of
    // 10 to about 1.65.
    easeDistance(controls, 0);
    EXPECT_EQ(controls.distance, 20);
    easeDistance(controls, 0.1);
    EXPECT_NEAR(controls.distance, 10 + 10 * std::exp(-1.8), 1e-12);
    for (int i = 0; i < 100; ++i) easeDistance(controls, 0.1);
    EXPECT_NEAR(controls.distance, 10, 1e-9);
}

TEST(Controls, HeldKeysGiveTheMovementAxes) {
    Controls controls;
    EXPECT_EQ(heldMovement(controls).forward, 0);
    controls.keys[SDL_SCANCODE_W] = true;
    controls.keys[SDL_SCANCODE_UP] = true;  // both forward keys count once
    controls.keys[SDL_SCANCODE_LEFT] = true;
    Movement m = heldMovement(controls);
    EXPECT_EQ(m.forward, 1);
    EXPECT_EQ(m.right, -1);
    EXPECT_FALSE(m.jump);
    controls.keys[SDL_SCANCODE_DOWN] = true;  // forward and back cancel
    controls.keys[SDL_SCANCODE_D] = true;
    m = heldMovement(controls);
    EXPECT_EQ(m.forward, 0);
    EXPECT_EQ(m.right, 0);
    // The latch alone asks for a jump, with the space key up; the key alone does so as well.
    controls.jumpLatch = true;
    EXPECT_TRUE(heldMovement(controls).jump);
    controls.jumpLatch = false;
    controls.keys[SDL_SCANCODE_SPACE] = true;
    EXPECT_TRUE(heldMovement(controls).jump);
}

TEST(Controls, InputMessageTurnsTheMovementByTheYaw) {
    // At yaw 0 forward is -Z and right is +X. The exact text also pins that a zero axis is written
    // as 0 and not as -0.
    const zan::Json ahead = inputMessage({1, 0, false}, 0, false);
    EXPECT_EQ(ahead.dump(), R"({"jump":false,"lock":false,"t":"input","x":0,"yaw":0,"z":-1})");
    const zan::Json right = inputMessage({0, 1, true}, 0, true);
    EXPECT_EQ(right.at("x").num(), 1);
    EXPECT_EQ(right.at("z").num(), 0);
    EXPECT_TRUE(right.at("jump").boolean(false));
    EXPECT_TRUE(right.at("lock").boolean(false));

    // A quarter turn points forward at -X. The cosine of the rounded pi / 2 is not exactly 0,
    // hence the tolerance, while the yaw itself is passed on unrounded.
    const zan::Json turned = inputMessage({1, 0, false}, std::numbers::pi / 2, false);
    EXPECT_NEAR(turned.at("x").num(), -1, 1e-12);
    EXPECT_NEAR(turned.at("z").num(), 0, 1e-12);
    EXPECT_EQ(turned.at("yaw").num(), std::numbers::pi / 2);
}

TEST(Controls, DemoCirclesTheCameraAndWalks) {
    Controls controls;
    const Movement walking = demoMovement(controls, 11);
    // The yaw is 0.3 times the seconds, so 11 s give 3.3. The jump goes by the time modulo 2: 11
    // leaves 1 and 12.2 leaves 0.2, both past 0.15, but 12.1 leaves 0.1.
    EXPECT_DOUBLE_EQ(controls.yaw, 3.3);
    EXPECT_EQ(controls.pitch, 0.18);
    EXPECT_EQ(controls.targetDistance, 14);
    EXPECT_EQ(walking.forward, 1);
    EXPECT_EQ(walking.right, 0.4);
    EXPECT_FALSE(walking.jump);
    EXPECT_TRUE(demoMovement(controls, 12.1).jump);  // 0.15 s of every 2
    EXPECT_FALSE(demoMovement(controls, 12.2).jump);
}

TEST(Controls, ReleasingKeysStopsWalkingAndForgetsTheJump) {
    Controls controls;
    controls.keys[SDL_SCANCODE_W] = true;
    controls.keys[SDL_SCANCODE_SPACE] = true;
    // The last slot shows that the whole key array is cleared, not just the movement keys.
    controls.keys[kKeyStateSize - 1] = true;
    controls.jumpLatch = true;
    controls.rightDrag = true;
    releaseKeys(controls);
    const Movement m = heldMovement(controls);
    EXPECT_EQ(m.forward, 0);
    EXPECT_FALSE(m.jump);
    EXPECT_FALSE(controls.keys[kKeyStateSize - 1]);
    EXPECT_TRUE(controls.rightDrag);  // the mouse is not the keyboard's
}

TEST(Controls, FirstPersonNeedsTheWelcomeACloseZoomAndNoMazeRound) {
    EXPECT_TRUE(isFirstPerson(true, 0.5, MazeRound{}));
    // The zoom limit is exclusive: 0.5 is close enough, 1 is not. The maze cases below use 0, so
    // only the round can be what refuses them.
    EXPECT_FALSE(isFirstPerson(false, 0.5, MazeRound{}));
    EXPECT_FALSE(isFirstPerson(true, 1, MazeRound{}));
    MazeRound lobby;
    lobby.mode = "lobby";
    EXPECT_FALSE(isFirstPerson(true, 0, lobby));
    MazeRound spectating;
    spectating.watched = "Ann";
    EXPECT_FALSE(isFirstPerson(true, 0, spectating));
}

}  // namespace

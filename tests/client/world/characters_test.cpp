// Characters without drawing: the built-in mesh tables, the limb pose, the
// walk animation and the face pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "client/world/character_meshes.h"
#include "client/world/characters.h"
#include "client/world/faces.h"
#include "client/world/walk_animation.h"

namespace {

using namespace zan::noob;

struct Bounds {
    // Starts inside out, so the first vertex replaces both ends on each axis.
    std::array<float, 3> low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
};

// Every triangle of a table must be a real triangle wound counter-clockwise
// seen from outside (the shapes are convex around the origin) with unit
// normals pointing outwards.
template <std::size_t N>
Bounds checkTable(const std::array<float, N>& table) {
    Bounds bounds;
    // A triangle takes 18 floats: three vertices of six, position first and then normal.
    for (std::size_t t = 0; t < N / 18; ++t) {
        const float* v = &table[t * 18];
        const double e1[3] = {v[6] - v[0], v[7] - v[1], v[8] - v[2]};
        const double e2[3] = {v[12] - v[0], v[13] - v[1], v[14] - v[2]};
        // The cross product of two edges from the first vertex. Its direction follows the winding,
        // and its length is twice the triangle's area, so a length near 0 exposes a degenerate
        // triangle.
        const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        const double centre[3] = {(v[0] + v[6] + v[12]) / 3.0, (v[1] + v[7] + v[13]) / 3.0, (v[2] + v[8] + v[14]) / 3.0};
        const double area = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        EXPECT_GT(area, 1e-5) << "triangle " << t;
        // The origin lies inside the shape, so the vector to the triangle's centre points
        // outwards. A positive product means the winding faces outwards too; swapping two vertices
        // would turn it negative.
        EXPECT_GT(n[0] * centre[0] + n[1] * centre[1] + n[2] * centre[2], 0) << "triangle " << t;
        for (int k = 0; k < 3; ++k) {
            const float* vertex = v + 6 * k;
            EXPECT_NEAR(std::hypot(vertex[3], vertex[4], vertex[5]), 1, 0.005) << "triangle " << t;
            // Checked per vertex and apart from the winding, because a stored normal can be wrong
            // on a well wound triangle. Zero is allowed here, unlike above.
            EXPECT_GE(vertex[3] * centre[0] + vertex[4] * centre[1] + vertex[5] * centre[2], 0) << "triangle " << t;
            for (int axis = 0; axis < 3; ++axis) {
                bounds.low[axis] = std::min(bounds.low[axis], vertex[axis]);
                bounds.high[axis] = std::max(bounds.high[axis], vertex[axis]);
            }
        }
    }
    return bounds;
}

// Compares one vertex, position then normal. The tables hold floats and the expected values are
// doubles, so even exact decimals need a small tolerance.
void expectRow(const float* row, std::array<double, 6> expected, double tolerance) {
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(row[i], expected[i], tolerance) << "value " << i;
}

TEST(CharacterMeshes, BoxesAreChamferedAndFlatShaded) {
    const Bounds torso = checkTable(torsoData);
    // Exact comparison works because -1, -0.5, 0.5 and 1 have exact float values. The torso is 2 x
    // 2 x 1, the limb 1 x 2 x 1.
    EXPECT_EQ(torso.low, (std::array<float, 3>{-1, -1, -0.5f}));
    EXPECT_EQ(torso.high, (std::array<float, 3>{1, 1, 0.5f}));
    const Bounds limb = checkTable(limbData);
    EXPECT_EQ(limb.low, (std::array<float, 3>{-0.5f, -1, -0.5f}));
    EXPECT_EQ(limb.high, (std::array<float, 3>{0.5f, 1, 0.5f}));

    // The chamfer takes 0.065 off each edge: 1 - 0.065 = 0.935 here, and 0.5 - 0.065 = 0.435
    // across the limb. The first triangle runs top left, bottom left, bottom right, which is
    // counter-clockwise seen from +z.
    expectRow(&torsoData[0], {-0.935, 0.935, 0.5, 0, 0, 1}, 1e-6);
    expectRow(&torsoData[6], {-0.935, -0.935, 0.5, 0, 0, 1}, 1e-6);
    expectRow(&torsoData[12], {0.935, -0.935, 0.5, 0, 0, 1}, 1e-6);
    expectRow(&limbData[0], {-0.435, 0.935, 0.5, 0, 0, 1}, 1e-6);

    // Triangle by triangle: the front and its ring face +z, the back -z, and
    // everything between carries a normal across an axis.
    for (const auto* table : {&torsoData, &limbData}) {
        // 44 triangles in order: 14 for the front and its ring, 28 for the band around the sides,
        // 2 for the back. Both tables share this layout, so reordering one breaks the index ranges
        // below.
        for (std::size_t t = 0; t < 44; ++t) {
            const float* normal = &(*table)[t * 18 + 3];
            SCOPED_TRACE(t);
            if (t < 14) EXPECT_EQ(normal[2], 1);
            else if (t >= 42) EXPECT_EQ(normal[2], -1);
            else EXPECT_EQ(normal[2], 0);
            // Absolute parts that add up to 1 on a unit normal leave a single axis. The chamfers
            // therefore carry an axis normal as well, not a slanted one.
            EXPECT_EQ(std::abs(normal[0]) + std::abs(normal[1]) + std::abs(normal[2]), 1);
        }
        // The band's order: chamfer top/left (top), left face, ..., top face.
        const float* bandNormals[8];
        // A band quad is two triangles, so quad q starts at triangle 14 + 2q; quad 3, for example,
        // starts at 20. The added 3 skips the position.
        for (int q = 0; q < 8; ++q) bandNormals[q] = &(*table)[(14 + 2 * q) * 18 + 3];
        EXPECT_EQ(bandNormals[0][1], 1);
        EXPECT_EQ(bandNormals[1][0], -1);
        EXPECT_EQ(bandNormals[2][0], -1);
        EXPECT_EQ(bandNormals[3][1], -1);
        EXPECT_EQ(bandNormals[5][0], 1);
        EXPECT_EQ(bandNormals[7][1], 1);
    }
}

TEST(CharacterMeshes, HeadIsARoundedCylinder) {
    const Bounds head = checkTable(headData);
    EXPECT_NEAR(head.low[1], -0.6012, 1e-6);
    EXPECT_NEAR(head.high[1], 0.6012, 1e-6);
    for (int axis : {0, 2}) {
        EXPECT_LE(head.high[axis], 0.599f);
        EXPECT_GE(head.low[axis], -0.599f);
        // The outline is made of straight pieces and need not touch the full radius of 0.599 on an
        // axis, so the extent is only bracketed.
        EXPECT_GT(head.high[axis], 0.59f);
    }
    // Normals are exact here; the listed ones are unit length only within 0.5%.
    expectRow(&headData[0], {0.294, -0.5783, 0.294, 0.2677, -0.9213, 0.2677}, 4e-3);
    expectRow(&headData[6], {0.212, -0.6012, 0.213, 0, -1, 0}, 1e-3);
    expectRow(&headData[12], {0.246, -0.6012, 0.173, 0, -1, 0}, 1e-3);

    // The caps are flat: 36 triangles at the top, 162 at the bottom.
    int top = 0, bottom = 0;
    for (std::size_t t = 0; t < kHeadVertices / 3; ++t) {
        const float* v = &headData[t * 18];
        // Floats 1, 7 and 13 are the heights of the three vertices. Equal heights mean a
        // horizontal triangle, and the sign of the height tells the top cap from the bottom one.
        const bool flat = v[1] == v[7] && v[7] == v[13];
        if (flat && v[1] > 0) ++top;
        if (flat && v[1] < 0) ++bottom;
    }
    EXPECT_EQ(top, 36);
    EXPECT_EQ(bottom, 162);
    // Twice the half extents checked above: 2 x 0.599 and 2 x 0.6012.
    EXPECT_EQ(kHeadWidth, 1.198f);
    EXPECT_EQ(kHeadHeight, 1.2024f);
}

// The model name is the key under which the walk state keeps its values, so every limb made here
// reads Ann's entries unless a test changes the model.
DrawPart limb(const std::string& name) {
    DrawPart part;
    part.name = name;
    part.model = "Ann";
    part.hasYaw = true;
    part.size = {1, 2, 1};
    return part;
}

TEST(LimbPose, SwingsWhileWalkingRisesInTheAirAndHoldsTools) {
    WalkState walk;
    for (const char* name : {"Left Arm", "Right Arm", "Left Leg", "Right Leg", "Torso", "LeftArm", "left arm"})
        EXPECT_EQ(limbAngle(limb(name), walk), 0) << name;

    // At a quarter turn and full amount the swing is 45 degrees. Each arm moves with the leg of
    // the other side, and the two pairs have opposite signs.
    walk.walkPhase["Ann"] = std::numbers::pi / 2;
    walk.walkAmount["Ann"] = 1;
    EXPECT_DOUBLE_EQ(limbAngle(limb("Left Arm"), walk), 45);
    EXPECT_DOUBLE_EQ(limbAngle(limb("Right Leg"), walk), 45);
    EXPECT_DOUBLE_EQ(limbAngle(limb("Right Arm"), walk), -45);
    EXPECT_DOUBLE_EQ(limbAngle(limb("Left Leg"), walk), -45);
    EXPECT_EQ(limbAngle(limb("LeftArm"), walk), 0);  // not a body part: no swing

    walk.airBlend["Ann"] = 1;  // in the air the walk swing is gone
    // The walk phase and amount are still set, so these values show that a full air blend replaces
    // the swing instead of adding to it. Both arms go up alike while the legs spread in opposite
    // directions.
    EXPECT_DOUBLE_EQ(limbAngle(limb("Left Arm"), walk), 150);
    EXPECT_DOUBLE_EQ(limbAngle(limb("Right Arm"), walk), 150);
    EXPECT_DOUBLE_EQ(limbAngle(limb("Left Leg"), walk), 25);
    EXPECT_DOUBLE_EQ(limbAngle(limb("Right Leg"), walk), -25);

    DrawPart holding = limb("Right Arm");
    // A held tool's angle wins over both walk and air pose, although the air blend is still 1. It
    // is the flag that decides, so a negative angle counts as well.
    holding.hasArm = true;
    holding.armAngle = 90;
    EXPECT_EQ(limbAngle(holding, walk), 90);
    holding.armAngle = -30;
    EXPECT_EQ(limbAngle(holding, walk), -30);
    DrawPart leg = limb("Left Leg");
    leg.hasArm = true;  // only arms hold tools
    leg.armAngle = 90;
    EXPECT_DOUBLE_EQ(limbAngle(leg, walk), 25);
}

// The name together with hasYaw makes this part the one whose origin is followed from frame to
// frame; speed comes from the change between two calls.
DrawPart torso(const std::string& model, zan::Vec3 origin) {
    DrawPart part;
    part.name = "Torso";
    part.model = model;
    part.hasYaw = true;
    part.origin = origin;
    return part;
}

TEST(WalkAnimation, PhaseAdvancesWithSpeedWithinLimits) {
    struct Case {
        double speed, rate;
    };
    // The rate is 0.75 x speed held between 5 and 14: 10 gives 7.5, 2 would give 1.5 and is raised
    // to 5, 30 would give 22.5 and is cut to 14.
    for (const Case& c : {Case{10, 7.5}, Case{2, 5}, Case{30, 14}}) {
        SCOPED_TRACE(c.speed);
        WalkState walk;
        const double dt = 0.05;
        // The first call has no earlier origin to measure from and only records one, so the
        // results below are those of a single step: for speed 10, a phase of 7.5 x 0.05 = 0.375
        // and an amount of 6 x 0.05 = 0.3.
        advanceWalk(walk, {torso("Ann", {0, 3, 0})}, dt, 5);
        advanceWalk(walk, {torso("Ann", {c.speed * dt, 3, 0})}, dt, 5);
        EXPECT_NEAR(walk.walkPhase["Ann"], c.rate * dt, 1e-12);
        EXPECT_NEAR(walk.walkAmount["Ann"], 6 * dt, 1e-12);
    }
}

TEST(WalkAnimation, StandingStillEndsTheWalkFromTheNeutralPose) {
    WalkState walk;
    walk.walkPhase["Ann"] = 2;
    walk.walkAmount["Ann"] = 1;
    const double dt = 1.0 / 60;
    // The amount fades by 6 / 60 = 0.1 a frame, so about 0.1 is left after nine frames and the
    // tenth ends it.
    for (int frame = 0; frame < 9; ++frame) advanceWalk(walk, {torso("Ann", {0, 3, 0})}, dt, 5);
    EXPECT_GT(walk.walkAmount["Ann"], 0);
    // The phase holds while the amount fades, so the limbs sink back from where they were.
    // Resetting it earlier would make them jump.
    EXPECT_EQ(walk.walkPhase["Ann"], 2);
    advanceWalk(walk, {torso("Ann", {0, 3, 0})}, dt, 5);  // 1/6 s in all
    EXPECT_EQ(walk.walkAmount["Ann"], 0);
    EXPECT_EQ(walk.walkPhase["Ann"], 0);
}

TEST(WalkAnimation, RisingFastBlendsIntoTheAirPoseAndBack) {
    WalkState walk;
    const double dt = 0.025;
    advanceWalk(walk, {torso("Ann", {0, 3, 0})}, dt, 5);
    // 0.1 up per 0.025 s is 4 a second. The blend has to fill within these four frames, at least
    // 0.25 a frame.
    for (int frame = 1; frame <= 4; ++frame) advanceWalk(walk, {torso("Ann", {0, 3 + 0.1 * frame, 0})}, dt, 5);
    EXPECT_NEAR(walk.airBlend["Ann"], 1, 1e-12);  // 4 / s rises: airborne for 0.1 s
    EXPECT_EQ(walk.walkAmount["Ann"], 0);
    // The height stays at the 3.4 of the last rising frame. Landing is thus judged by vertical
    // speed, not by a return to the starting height.
    for (int frame = 0; frame < 5; ++frame) advanceWalk(walk, {torso("Ann", {0, 3.4, 0})}, dt, 5);
    EXPECT_NEAR(walk.airBlend["Ann"], 0, 1e-12);  // landed: back within 0.125 s

    // Before two snapshots nobody walks or jumps.
    WalkState early;
    advanceWalk(early, {torso("Bob", {0, 3, 0})}, dt, 1);
    // One unit sideways and up in 0.025 s is 40 a second, far more than walking or jumping needs;
    // the snapshot count of 1 is what holds both back.
    advanceWalk(early, {torso("Bob", {1, 4, 0})}, dt, 1);
    EXPECT_EQ(early.airBlend["Bob"], 0);
    EXPECT_EQ(early.walkAmount["Bob"], 0);
    // Plain parts named Torso are no characters.
    DrawPart plain = torso("Cy", {});
    plain.hasYaw = false;
    // Passes a count of 5 again, so the missing yaw is the sole reason for being skipped.
    advanceWalk(early, {plain}, dt, 5);
    EXPECT_FALSE(early.lastTorsoOrigin.contains("Cy"));
}

TEST(WalkAnimation, CharactersThatLeaveTheFrameAreForgotten) {
    WalkState walk;
    const double dt = 0.05;
    DrawPart bobsArm = limb("Left Arm");
    bobsArm.model = "Bob";
    advanceWalk(walk, {torso("Ann", {0, 3, 0}), torso("Bob", {5, 3, 0})}, dt, 5);
    // Both move 20 a second, Ann sideways and Bob upwards, which gives each a value other than 0
    // that forgetting would lose.
    advanceWalk(walk, {torso("Ann", {1, 3, 0}), torso("Bob", {6, 4, 0})}, dt, 5);
    ASSERT_GT(walk.walkAmount["Ann"], 0);
    ASSERT_GT(walk.airBlend["Bob"], 0);

    // Bob shows only an arm: still a character in view, so he is kept.
    advanceWalk(walk, {torso("Ann", {2, 3, 0}), bobsArm}, dt, 5);
    EXPECT_TRUE(walk.lastTorsoOrigin.contains("Bob"));
    EXPECT_TRUE(walk.airBlend.contains("Bob"));

    // A server that names new characters every frame leaves one entry each.
    for (int frame = 0; frame < 50; ++frame)
        advanceWalk(walk, {torso("Ann", {2, 3, 0}), torso("Guest" + std::to_string(frame), {0, 3, 0})}, dt, 5);
    // Two entries are Ann and the newest guest: a character is dropped in the first call that does
    // not show it. Bob goes the same way. Guest49 has entries in all three maps although it was
    // seen just once.
    for (const auto* values : {&walk.walkPhase, &walk.walkAmount, &walk.airBlend}) {
        EXPECT_EQ(values->size(), 2u);
        EXPECT_TRUE(values->contains("Ann"));
        EXPECT_TRUE(values->contains("Guest49"));
    }
    EXPECT_EQ(walk.lastTorsoOrigin.size(), 2u);

    // Posing a limb reads the values without making entries.
    DrawPart strangersArm = limb("Right Arm");
    strangersArm.model = "Stranger";
    EXPECT_EQ(limbAngle(strangersArm, walk), 0);
    EXPECT_FALSE(walk.walkPhase.contains("Stranger"));
}

int alphaAt(const std::vector<unsigned char>& picture, int column, int row) {
    // Four bytes per pixel with alpha last. Rows count upwards from the chin: the eyes checked
    // below are at row 75, the mouth at row 34.
    return picture[(static_cast<std::size_t>(row) * kFaceSide + column) * 4 + 3];
}

TEST(Faces, ThreePicturesAndTheSmileForEveryOtherName) {
    EXPECT_EQ(faceIndex("smile"), 0);
    EXPECT_EQ(faceIndex("happy"), 1);
    EXPECT_EQ(faceIndex("cool"), 2);
    // The match is exact, including case and trailing spaces, and an unknown name falls back to
    // picture 0.
    for (const char* name : {"Happy", "smile ", "", "none", "COOL"}) EXPECT_EQ(faceIndex(name), 0) << name;

    const auto smile = facePicture(0), happy = facePicture(1), cool = facePicture(2);
    // Must stop the test on failure, because alphaAt indexes the picture without a bounds check.
    ASSERT_EQ(smile.size(), std::size_t(kFaceSide) * kFaceSide * 4);
    EXPECT_NE(smile, happy);
    EXPECT_NE(smile, cool);
    EXPECT_NE(happy, cool);

    EXPECT_EQ(alphaAt(smile, 42, 75), 255);  // inside the left eye
    EXPECT_EQ(alphaAt(smile, 64, 64), 0);    // the middle of the face
    EXPECT_EQ(alphaAt(cool, 64, 75), 255);   // the sunglasses run across
    EXPECT_EQ(alphaAt(smile, 64, 75), 0);
    for (std::size_t i = 0; i < smile.size(); i += 4) {
        // Holds for fully transparent pixels too, so blending across an edge brings in no other
        // red.
        EXPECT_EQ(smile[i], 20);
        const int alpha = smile[i + 3];
        // Quarters of 255 rounded down, 255 / 4 = 63.75 giving 63 for example. Asserting ends the
        // test at the first bad pixel instead of reporting thousands.
        ASSERT_TRUE(alpha == 0 || alpha == 63 || alpha == 127 || alpha == 191 || alpha == 255) << alpha;
    }
    // The mouths: both lowest at -0.23 in the middle, the happy one wider.
    EXPECT_EQ(alphaAt(smile, 64, 34), 255);
    EXPECT_EQ(alphaAt(happy, 64, 34), 255);
    // 25 columns right of the middle and 12 rows above the lowest point, a spot the wider mouth
    // reaches and the smile does not.
    EXPECT_EQ(alphaAt(happy, 89, 46), 255);
    EXPECT_EQ(alphaAt(smile, 89, 46), 0);
}

}  // namespace

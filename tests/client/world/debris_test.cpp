// Deaths, the flight of the pieces and where shadows fall.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "client/world/debris.h"
#include "client/world/shadows.h"

namespace {

// Checks bursting characters, the motion of their pieces and shadow placement, using parts built
// by hand and no window. The state tests feed updateDebris one part list per frame and watch the
// piece list grow, while others call burst and moveDebris directly to look at launch values and
// motion on their own. A DebrisState must be kept from frame to frame, because a burst depends on
// the change from the health seen before. The shadow tests need no state: they ask about one part,
// or one part against a list of possible receivers.
DrawPart plain(const std::string& name, zan::Vec3 position, zan::Vec3 size) {
    DrawPart part;
    part.name = name;
    part.position = position;
    part.size = size;
    return part;
}

// The origin stays at (0, 3, 0) whatever the part's position, so all parts of one character share
// the torso's centre as the point they are thrown away from.
DrawPart characterPart(const std::string& model, const std::string& name, zan::Vec3 position, double hp) {
    DrawPart part;
    part.name = name;
    part.model = model;
    part.position = position;
    part.origin = {0, 3, 0};
    part.size = {1, 2, 1};
    part.hasYaw = true;
    part.hp = hp;
    return part;
}

// Only the torso carries the health; the other parts have -1. The order matters to the tests
// below, which take piece 0 as the torso and piece 2 as the left arm.
std::vector<DrawPart> character(const std::string& model, double hp) {
    return {characterPart(model, "Torso", {0, 3, 0}, hp), characterPart(model, "Head", {0, 4.5, 0}, -1),
            characterPart(model, "Left Arm", {-1.5, 3, 0}, -1)};
}

TEST(Debris, CharacterBurstsWhenItsHealthReachesZero) {
    struct Case {
        const char* what;
        std::vector<double> health;  // per frame; NAN: the character is gone
        std::size_t bursts;
    };
    // Only a change from above 0 to exactly 0 bursts. Thus 1, 0, 1, 0 gives two bursts, while 0, 0
    // gives none because no living frame came first, and a fall to -1 counts as health that is no
    // longer reported.
    const std::vector<Case> cases{{"dies", {1, 0}, 1},
                                  {"dies twice", {1, 0, 1, 0}, 2},
                                  {"stays dead", {1, 0, 0, 0}, 1},
                                  {"health dropped", {1, -1}, 0},
                                  {"parts disappear", {1, NAN}, 0},
                                  {"joins dead", {0, 0}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DebrisState debris;
        std::size_t made = 0;
        for (double hp : c.health) {
            const std::vector<DrawPart> parts = std::isnan(hp) ? std::vector<DrawPart>{} : character("Ann", hp);
            const std::size_t before = debris.pieces.size();
            updateDebris(debris, parts, 0.01);
            // Growth within a call marks a burst. This works because four frames of 0.01 s are far
            // too short for older pieces to expire and hide the new ones.
            if (debris.pieces.size() > before) ++made;
        }
        EXPECT_EQ(made, c.bursts);
        EXPECT_EQ(debris.pieces.size(), 3 * c.bursts);
    }
}

TEST(Debris, PiecesFlyOutwardFromTheTorsoAndRestOnTheFloor) {
    DebrisState debris;
    // A floor whose top is 2.9 below the torso, under it.
    const std::vector<DrawPart> world{plain("Floor", {0, -0.4, 0}, {10, 1, 10})};
    // The floor's top is -0.4 + 0.5 = 0.1, and all the pieces take that height as their ground,
    // the head and the arm too.
    burst(debris, character("Ann", 0), world);
    ASSERT_EQ(debris.pieces.size(), 3u);
    for (const Debris& piece : debris.pieces) {
        EXPECT_DOUBLE_EQ(piece.ground, 0.1);
        EXPECT_GE(piece.velocity.y, 18);
        EXPECT_LE(piece.velocity.y, 32);
    }
    // The torso sits on the centre: no outward push, at most 7 each way.
    EXPECT_LE(std::abs(debris.pieces[0].velocity.x), 7);
    EXPECT_LE(std::abs(debris.pieces[0].velocity.z), 7);
    // The arm, 1.5 to the left, flies left at 9 to 16 plus up to 7.
    EXPECT_LT(debris.pieces[2].velocity.x, -2);

    // Without a floor within 3 units the pieces rest 3 below the torso.
    DebrisState high;
    // This floor's top is at -9.5, which is 12.5 below the torso and so out of reach. The ground
    // becomes 3 - 3 = 0.
    burst(high, character("Ann", 0), {plain("Deep", {0, -10, 0}, {10, 1, 10})});
    EXPECT_DOUBLE_EQ(high.pieces[0].ground, 0);
}

TEST(Debris, ThePiecesAreHeldToTheirBoundOldestFirst) {
    // 50 characters whose health toggles between full and 0 every frame.
    std::vector<DrawPart> alive, dead;
    for (int i = 0; i < 50; ++i) {
        const std::string model = "P" + std::to_string(i);
        for (const DrawPart& part : character(model, 1)) alive.push_back(part);
        for (const DrawPart& part : character(model, 0)) dead.push_back(part);
    }
    DebrisState debris;
    // Even frames are alive and odd ones dead, so each pair of frames adds 50 * 3 = 150 pieces,
    // and the last frame, 99, is a burst. The whole run lasts 1 s, so pieces leave through the
    // bound and not through age.
    for (int frame = 0; frame < 100; ++frame) updateDebris(debris, frame % 2 ? dead : alive, 0.01);
    ASSERT_EQ(debris.pieces.size(), kMaxDebrisPieces);
    // The newest burst is all there, at the end; the oldest pieces went.
    EXPECT_EQ(debris.pieces.back().age, 0.01);
    // Bursts are two frames apart, so their ages run 0.01, 0.03, 0.05 and so on from the newest
    // back. The integer division counts the whole bursts that fit, and the front piece belongs to
    // the next older one, of which only a part is left.
    EXPECT_NEAR(debris.pieces.front().age, 0.01 * (2 * (kMaxDebrisPieces / 150) + 1), 1e-9);

    // One character of more parts than the bound keeps its last ones.
    std::vector<DrawPart> many(kMaxDebrisPieces + 10, characterPart("Big", "Part", {0, 3, 0}, 0));
    // The name is the one difference between these parts, so it shows which end of the list was
    // cut.
    many.back().name = "Last";
    DebrisState big;
    burst(big, many, {});
    ASSERT_EQ(big.pieces.size(), kMaxDebrisPieces);
    EXPECT_EQ(big.pieces.back().part.name, "Last");
}

TEST(Debris, PieceBouncesSettlesAndVanishesAfterFiveSeconds) {
    Debris piece;
    piece.part.size = {1, 2, 1};
    piece.position = {0, 1, 0};
    piece.velocity = {0, 18, 0};
    // Rest height is the ground plus half the smaller side: 0.5 + 1 / 2 = 1. The piece therefore
    // starts exactly at rest height with an upward speed.
    piece.ground = 0.5;
    std::vector<Debris> pieces{piece};
    double highest = 0, peakTime = 0, time = 0;
    bool bounced = false;
    // Stops short of the five second lifetime, so the piece must still exist at each step; the 20
    // steps after the loop carry it to about 5.1 s.
    while (time < 4.9) {
        moveDebris(pieces, 0.01);
        time += 0.01;
        ASSERT_EQ(pieces.size(), 1u);
        if (pieces[0].position.y > highest) {
            highest = pieces[0].position.y;
            peakTime = time;
        }
        EXPECT_GE(pieces[0].position.y, 1.0);  // ground + half the smaller side
        // Exact equality works because a landing piece is set to the rest height itself. The check
        // runs after a move, so the launch from that same height does not count as a bounce.
        if (pieces[0].position.y == 1.0 && pieces[0].velocity.y > 0) bounced = true;
    }
    // With a pull of 70 per second squared, a launch at 18 loses its upward speed after 18 / 70,
    // about 0.257 s. The tolerance is two steps.
    EXPECT_NEAR(peakTime, 18.0 / 70, 0.02);
    EXPECT_TRUE(bounced);
    EXPECT_EQ(pieces[0].velocity.y, 0);
    EXPECT_DOUBLE_EQ(pieces[0].position.y, 1.0);
    for (int i = 0; i < 20; ++i) moveDebris(pieces, 0.01);
    EXPECT_TRUE(pieces.empty());
}

TEST(Shadows, WhichPartsCast) {
    EXPECT_TRUE(castsShadow(plain("Box", {0, 1, 0}, {2, 2, 2})));
    EXPECT_TRUE(castsShadow(plain("Plate", {0, 1, 0}, {20, 1, 20})));
    // A side of 20 still casts and 21 does not.
    EXPECT_FALSE(castsShadow(plain("Plate", {0, 1, 0}, {21, 1, 20})));
    EXPECT_FALSE(castsShadow(plain("MazeWall", {0, 1, 0}, {1, 1, 1})));
    DrawPart hidden = plain("Box", {0, 1, 0}, {1, 1, 1});
    hidden.transparency = 1;
    EXPECT_FALSE(castsShadow(hidden));
    DrawPart meshed = plain("Box", {0, 1, 0}, {1, 1, 1});
    meshed.mesh = 4;
    EXPECT_FALSE(castsShadow(meshed));
}

// The floor's top is at 0 and the step's at 1. The hovering box has its bottom at 10 and still
// finds the floor, so height alone does not end the search.
TEST(Shadows, GroundIsTheHighestTopBelowTheBottom) {
    const DrawPart floor = plain("Floor", {0, -0.5, 0}, {100, 1, 100});
    const DrawPart step = plain("Step", {5, 0.5, 0}, {2, 1, 2});
    const std::vector<DrawPart> world{floor, step};
    EXPECT_DOUBLE_EQ(shadowGround(plain("Box", {0, 1, 0}, {2, 2, 2}), world), 0);
    EXPECT_DOUBLE_EQ(shadowGround(plain("Hovering", {0, 11, 0}, {2, 2, 2}), world), 0);
    EXPECT_DOUBLE_EQ(shadowGround(plain("OnStep", {5, 2, 0}, {1, 2, 1}), world), 1);
    // Sunk more than 0.5 into the step: the floor receives it.
    EXPECT_DOUBLE_EQ(shadowGround(plain("Sunk", {5, 1.0, 0}, {1, 1.2, 1}), world), 0);
    // A thin plate receives its own shadow.
    EXPECT_DOUBLE_EQ(shadowGround(plain("Thin", {30, 3, 30}, {2, 0.5, 2}), {plain("Thin", {30, 3, 30}, {2, 0.5, 2})}),
                     3.25);
    // The floor reaches x = 50 and this part stands at 80, so nothing is beneath it and the result
    // is a hugely negative height.
    EXPECT_LT(shadowGround(plain("Off", {80, 1, 0}, {1, 1, 1}), world), -1e8);
}

TEST(Shadows, FlatteningFollowsTheLightDirection) {
    const double* m = flatteningMatrix();
    const double point[4] = {1, 10, 2, 1};
    double out[4] = {};
    // The matrix is stored column by column, as OpenGL takes it, hence col * 4 + row. A height of
    // 10 moves the point by -5.625 in x and -4.375 in z, that is 0.5625 and 0.4375 per unit, and
    // brings y to 0.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) out[row] += m[col * 4 + row] * point[col];
    EXPECT_DOUBLE_EQ(out[0], 1 - 5.625);
    EXPECT_DOUBLE_EQ(out[1], 0);
    EXPECT_NEAR(out[2], 2 - 4.375, 1e-12);
}

}  // namespace

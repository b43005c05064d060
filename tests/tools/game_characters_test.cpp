// The test game server's characters: walked by "input", jumping with gravity,
// standing on the ground, holding the tool the "tool" messages pick.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tools/characters.h"

namespace {

using gameserver::Characters;

// Used for messages and for the constructor's configs alike, so both reach Characters as parsed
// JSON.
zan::Json clientSays(const std::string& text) {
    return zan::Json::parse(text);
}

// Returns a world holding one character, peer 1 named Ann. The default spawn is x 0 and z 8, which
// the walking tests count from; a config passed instead replaces it whole.
Characters joined(const std::string& config = R"({"spawn": [0, 8]})") {
    Characters characters(clientSays(config));
    characters.received(1, "Ann", clientSays(R"({"t": "join"})"));
    return characters;
}

// Steps the world by `seconds` in frames of 1/100 s.
void run(Characters& characters, double seconds, int peer = 1, const char* input = nullptr) {
    // Adding 0.5 rounds to the nearest frame. 0.29 * 100 comes out just under 29 in floating
    // point, and the cast alone would drop a frame.
    for (int i = 0; i < static_cast<int>(seconds * 100 + 0.5); ++i) {
        // Sending the input again before each step keeps it fresh; with a null input the world
        // steps on with whatever was received last.
        if (input) characters.received(peer, "", clientSays(input));
        characters.step(0.01);
    }
}

// Each case walks for one second from (0, 8), so the distance covered equals the speed.
TEST(GameCharacters, InputWalksSixteenStudsASecondInItsDirection) {
    struct Case {
        const char* input;
        double x, z;
    };
    // Going to z -1 ends at 8 - 16 = -8. For (5, 5) both numbers are cut to 1, then the direction
    // is shortened to length 1: 16 / sqrt(2) = 11.3137 on each axis, and z ends at 8 + 11.3137.
    // Values that are not numbers count as 0, so the last character stays at the spawn.
    for (const Case& c : {Case{R"({"t": "input", "x": 0, "z": -1})", 0, -8},
                          Case{R"({"t": "input", "x": 1, "z": 0})", 16, 8},
                          // A diagonal is no faster; numbers beyond 1 count as 1.
                          Case{R"({"t": "input", "x": 5, "z": 5})", 11.3137, 19.3137},
                          Case{R"({"t": "input", "x": "fast", "z": null})", 0, 8}}) {
        SCOPED_TRACE(c.input);
        Characters characters = joined();
        run(characters, 1, 1, c.input);
        const Characters::Vec root = characters.root(1).value();
        EXPECT_NEAR(root[0], c.x, 1e-3);
        EXPECT_NEAR(root[1], Characters::standHeight, 1e-9);
        EXPECT_NEAR(root[2], c.z, 1e-3);
    }
}

// One message must not walk a character for good, and a steady stream of them must not carry it
// off the plate.
TEST(GameCharacters, WalkingStopsWhenTheInputStopsAndAtTheBaseplatesEdge) {
    Characters characters = joined();
    characters.received(1, "", clientSays(R"({"t": "input", "x": 1, "z": 0})"));
    run(characters, 2);
    // The 2 seconds run without new input, yet only the first half second moves it, by 8 studs.
    // One frame covers 0.16 studs, so the tolerance of 0.2 allows for a frame more or less.
    EXPECT_NEAR(characters.root(1).value()[0], 16 * 0.5, 0.2) << "the last input holds half a second";
    // Ten seconds of fresh input would reach 8 + 160 studs; the character is held at 62 instead.
    run(characters, 10, 1, R"({"t": "input", "x": 1, "z": 0})");
    EXPECT_NEAR(characters.root(1).value()[0], 62, 1e-9);
}

// The same height has to come out of many short steps and of one long one.
TEST(GameCharacters, AJumpRisesAndFallsBackToTheGround) {
    Characters characters = joined();
    characters.received(1, "", clientSays(R"({"t": "input", "x": 0, "z": 0, "jump": true})"));
    double highest = 0;
    for (int i = 0; i < 30; ++i) {
        characters.step(0.01);
        highest = std::max(highest, characters.root(1).value()[1]);
        // Jumping again in the air does nothing.
        characters.received(1, "", clientSays(R"({"t": "input", "jump": true})"));
    }
    // The height at which a throw upwards comes to rest, v * v / (2 * g). Frames of 0.01 s only
    // sample the curve, hence the wide tolerance below.
    const double peak = Characters::jumpSpeed * Characters::jumpSpeed / (2 * Characters::gravity);
    EXPECT_NEAR(highest, Characters::standHeight + peak, 0.3);
    run(characters, 0.3);
    // Compared exactly, because landing has to put the character on standHeight itself and not
    // merely near it.
    EXPECT_EQ(characters.root(1).value()[1], Characters::standHeight);

    // A server that steps late still lifts the character as high.
    characters.received(1, "", clientSays(R"({"t": "input", "jump": true})"));
    characters.step(0.001);
    // One step as long as the whole rise, t = v / g. The height must come from v * t - g * t * t /
    // 2, which is the peak; moving by the starting speed alone would give twice that, and by the
    // final speed nothing.
    characters.step(Characters::jumpSpeed / Characters::gravity);
    EXPECT_NEAR(characters.root(1).value()[1], Characters::standHeight + peak, 0.1);
}

// Slots count from 0, and received() tells by its result whether the message had an effect.
TEST(GameCharacters, ToolKeysEquipAndPutAwayTheTools) {
    Characters characters = joined(R"({"tools": [{"n": "Sword", "c": [1, 1, 1]}, {"n": "Bucket"}]})");
    // The text is compared whole, and dump() writes members in name order, so "e" stands before
    // "n".
    EXPECT_EQ(characters.toolsMessage(1).dump(),
              R"({"list":[{"e":false,"n":"Sword"},{"e":false,"n":"Bucket"}],"t":"tools"})");
    EXPECT_EQ(characters.parts().size(), 6u);

    EXPECT_TRUE(characters.received(1, "", clientSays(R"({"t": "tool", "slot": 1})")));
    EXPECT_EQ(characters.toolsMessage(1).dump(),
              R"({"list":[{"e":false,"n":"Sword"},{"e":true,"n":"Bucket"}],"t":"tools"})");
    // The six body parts keep their places and the held tool comes seventh.
    const zan::Json::Array parts = characters.parts();
    ASSERT_EQ(parts.size(), 7u);
    EXPECT_EQ(parts[3].at("n").str(), "Right Arm");
    EXPECT_EQ(parts[3].at("ar").num(), 90) << "the arm holds the tool forward";
    EXPECT_EQ(parts[6].at("n").str(), "Bucket");
    EXPECT_EQ(parts[6].at("m").str(), "Ann");

    // Slot 0 while the Bucket is held switches straight to the Sword. Had it only put the Bucket
    // away, the second message would equip the Sword and leave seven parts.
    EXPECT_TRUE(characters.received(1, "", clientSays(R"({"t": "tool", "slot": 0})")));
    EXPECT_TRUE(characters.received(1, "", clientSays(R"({"t": "tool", "slot": 0})"))) << "the same key puts it away";
    EXPECT_EQ(characters.parts().size(), 6u);
    EXPECT_FALSE(characters.received(1, "", clientSays(R"({"t": "tool", "slot": 2})"))) << "no third slot";
    EXPECT_FALSE(characters.received(1, "", clientSays(R"({"t": "tool", "slot": -1})")));
    EXPECT_FALSE(characters.received(1, "", clientSays(R"({"t": "drop"})"))) << "nothing held";
    characters.received(1, "", clientSays(R"({"t": "tool", "slot": 0})"));
    EXPECT_TRUE(characters.received(1, "", clientSays(R"({"t": "drop"})")));
    EXPECT_EQ(characters.parts().size(), 6u);
}

TEST(GameCharacters, EveryPlayerHasSixPartsUnderItsNameWithItsClothing) {
    Characters characters = joined(R"({"spawn": [2, 3], "shirt": 201, "pants": 202})");
    characters.received(5, "Bo", clientSays(R"({"t": "join"})"));
    const zan::Json::Array parts = characters.parts();
    ASSERT_EQ(parts.size(), 12u);
    const char* names[] = {"Head", "Torso", "Left Arm", "Right Arm", "Left Leg", "Right Leg"};
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(parts[i].at("n").str(), names[i % 6]);
        EXPECT_EQ(parts[i].at("m").str(), i < 6 ? "Ann" : "Bo");
        EXPECT_EQ(parts[i].at("sh").num(), 201);
        EXPECT_EQ(parts[i].at("pa").num(), 202);
        EXPECT_TRUE(parts[i].at("r").isNumber()) << "a character part";
        // The spawn [2, 3] gives the first and last number. The second player stands 4 further
        // along x, so the two do not overlap.
        EXPECT_EQ(parts[i].at("o").dump(), i < 6 ? "[2,3,3]" : "[6,3,3]");
    }
    EXPECT_EQ(parts[0].at("hp").num(-1), 1) << "alive, at full health";
    EXPECT_EQ(parts[6].at("hp").num(-1), 1);
    // Peers 1 and 5 get ids 10 apart, so the ids do not follow from the peer numbers times ten.
    EXPECT_EQ(parts[0].at("id").num() + 10, parts[6].at("id").num()) << "ids of their own";
    characters.left(1);
    EXPECT_EQ(characters.parts().size(), 6u);
    EXPECT_FALSE(characters.root(1));
    EXPECT_FALSE(characters.received(1, "", clientSays(R"({"t": "input", "x": 1})"))) << "no character: ignored";
}

// In turn: a spawn with one number, a tool without a name, a negative shirt and pants that are not
// a number.
TEST(GameCharacters, AConfigThatDoesNotFitIsRefused) {
    for (const char* config : {R"({"spawn": [1]})", R"({"tools": [{"c": [1, 0, 0]}]})", R"({"shirt": -4})",
                               R"({"pants": "blue"})"}) {
        SCOPED_TRACE(config);
        EXPECT_THROW(Characters(clientSays(config)), std::runtime_error);
    }
}

}  // namespace

// Reading a snapshot's part records and lighting: defaults for missing and
// malformed members, the three-number members component by component, the
// integer members' truncation and range checks, and the part budget.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "client/world/lighting.h"
#include "client/world/snapshot.h"
#include "core/json_int.h"

namespace {

using zan::Json;

// The text is pasted in as the value of "parts" unchecked, so a test can pass any JSON value, an
// array or not. Text that is not JSON makes Json::parse throw, which fails the calling test.
std::vector<DrawPart> partsOf(const std::string& partsText) {
    return parseSnapshot(Json::parse(R"({"t":"snapshot","parts":)" + partsText + "}"));
}

// Reads one record through the same path as a whole snapshot. A function that returns a value
// cannot use ASSERT_EQ, so a wrong count is only recorded here, and the fallback below keeps an
// empty result from being indexed.
DrawPart onePart(const std::string& recordText) {
    const std::vector<DrawPart> parts = partsOf("[" + recordText + "]");
    EXPECT_EQ(parts.size(), 1u);
    return parts.empty() ? DrawPart{} : parts[0];
}

void expectVec3(const zan::Vec3& v, double x, double y, double z) {
    EXPECT_DOUBLE_EQ(v.x, x);
    EXPECT_DOUBLE_EQ(v.y, y);
    EXPECT_DOUBLE_EQ(v.z, z);
}

void expectColour(const zan::Color3& c, double r, double g, double b) {
    EXPECT_DOUBLE_EQ(c.r, r);
    EXPECT_DOUBLE_EQ(c.g, g);
    EXPECT_DOUBLE_EQ(c.b, b);
}

// What a part holds when its record says nothing. Not every default is zero: the size is 1 in each
// direction, the colour is mid grey, the face is "smile" and hp is -1, which tells a missing hp
// from one of 0.
void expectDefaults(const DrawPart& part) {
    EXPECT_EQ(part.name, "");
    EXPECT_EQ(part.model, "");
    EXPECT_EQ(part.face, "smile");
    expectVec3(part.position, 0, 0, 0);
    expectVec3(part.size, 1, 1, 1);
    expectColour(part.colour, 0.6, 0.6, 0.6);
    EXPECT_EQ(part.transparency, 0);
    EXPECT_EQ(part.yaw, 0);
    expectVec3(part.origin, 0, 0, 0);
    expectVec3(part.rotation, 0, 0, 0);
    EXPECT_FALSE(part.hasYaw);
    EXPECT_EQ(part.id, 0u);
    EXPECT_EQ(part.mesh, 0);
    EXPECT_FALSE(part.tex);
    EXPECT_EQ(part.shirt, 0);
    EXPECT_EQ(part.pants, 0);
    EXPECT_EQ(part.tshirt, 0);
    EXPECT_FALSE(part.hasArm);
    EXPECT_EQ(part.armAngle, 0);
    EXPECT_EQ(part.hp, -1);
}

// A record that is no object is not skipped: it still yields a part, so five elements give five
// parts, all with id 0.
TEST(ParseSnapshot, EmptyOrNonObjectRecordsGiveEveryDefault) {
    const std::vector<DrawPart> parts = partsOf(R"([{}, 5, "x", null, [1, 2]])");
    ASSERT_EQ(parts.size(), 5u);
    for (const DrawPart& part : parts) expectDefaults(part);
}

// Every value differs from its member's default and from its neighbours', so a key that is ignored
// or read into the wrong member shows up.
TEST(ParseSnapshot, ReadsEveryMember) {
    const DrawPart part = onePart(R"({"n":"Head","m":"ann","f":"grin","p":[1,2,3],"s":[4,5,6],
        "c":[0.1,0.2,0.3],"t":0.25,"r":1.5,"o":[7,8,9],"q":[10,20,30],"id":42,"mesh":77,
        "tex":true,"sh":11,"pa":12,"ts":13,"ar":45,"hp":0.75})");
    EXPECT_EQ(part.name, "Head");
    EXPECT_EQ(part.model, "ann");
    EXPECT_EQ(part.face, "grin");
    expectVec3(part.position, 1, 2, 3);
    expectVec3(part.size, 4, 5, 6);
    expectColour(part.colour, 0.1, 0.2, 0.3);
    EXPECT_EQ(part.transparency, 0.25);
    EXPECT_EQ(part.yaw, 1.5);
    expectVec3(part.origin, 7, 8, 9);
    expectVec3(part.rotation, 10, 20, 30);
    EXPECT_TRUE(part.hasYaw);
    EXPECT_EQ(part.id, 42u);
    EXPECT_EQ(part.mesh, 77);
    EXPECT_TRUE(part.tex);
    EXPECT_EQ(part.shirt, 11);
    EXPECT_EQ(part.pants, 12);
    EXPECT_EQ(part.tshirt, 13);
    EXPECT_TRUE(part.hasArm);
    EXPECT_EQ(part.armAngle, 45);
    EXPECT_EQ(part.hp, 0.75);
}

// Each component is decided by its own array element. An element that is absent leaves the
// default, while one that is present but no number reads as 0: [2] gives the size (2, 1, 1), but
// [null,2,2] gives (0, 2, 2). Elements after the third are ignored, and a value that is no array
// leaves all three defaults.
TEST(ParseSnapshot, ThreeNumberMembersReadComponentByComponent) {
    expectVec3(onePart(R"({"s":[2]})").size, 2, 1, 1);
    expectVec3(onePart(R"({"s":[null,2,2]})").size, 0, 2, 2);
    expectVec3(onePart(R"({"s":[]})").size, 1, 1, 1);
    expectVec3(onePart(R"({"s":"big"})").size, 1, 1, 1);
    expectVec3(onePart(R"({"p":[1,2,3,4]})").position, 1, 2, 3);
    expectColour(onePart(R"({"c":[1,"red"]})").colour, 1, 0, 0.6);
    expectColour(onePart(R"({"c":{"r":1}})").colour, 0.6, 0.6, 0.6);
}

// A wrong type is not converted: the number 5 does not become the name "5", and 1 does not count
// as true for "tex". For hp the malformed value differs from the missing one, 0 against -1.
TEST(ParseSnapshot, MalformedMembersTakeTheirDefaults) {
    const DrawPart part = onePart(R"({"n":5,"m":null,"f":[],"t":"x","tex":1,"hp":"x"})");
    EXPECT_EQ(part.name, "");
    EXPECT_EQ(part.model, "");
    EXPECT_EQ(part.face, "smile");
    EXPECT_EQ(part.transparency, 0);
    EXPECT_FALSE(part.tex);
    EXPECT_EQ(part.hp, 0);  // present but no number
}

// The flags record that the key was sent, whatever its value, so null still sets hasYaw and the
// angle itself falls back to 0.
TEST(ParseSnapshot, YawAndArmAreMarkedByTheKeyAlone) {
    const DrawPart part = onePart(R"({"r":null,"ar":"up"})");
    EXPECT_TRUE(part.hasYaw);
    EXPECT_EQ(part.yaw, 0);
    EXPECT_TRUE(part.hasArm);
    EXPECT_EQ(part.armAngle, 0);
}

TEST(ParseSnapshot, IntegerMembersKeepTheLow32BitsOfTheTruncatedNumber) {
    struct Case {
        // Kept as text so that the value passes through the parser too, including nan, an
        // overflowing exponent and a quoted number.
        std::string number;
        std::uint32_t id;
        std::int32_t mesh;
    };
    const std::vector<Case> cases = {
        {"7", 7, 7},
        {"2.9", 2, 2},
        {"-2.9", 4294967294u, -2},
        {"-1", 4294967295u, -1},
        {"4294967297", 1, 1},
        {"2147483648", 2147483648u, std::numeric_limits<std::int32_t>::min()},
        // Beyond the 64-bit range, NaN and the infinities are treated as missing.
        {"1e19", 0, 0},
        {"-1e300", 0, 0},
        {"nan", 0, 0},
        {"1e999", 0, 0},
        {"\"5\"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // The same number goes into all five integer members; the four signed ones share one
        // expected value.
        const DrawPart part = onePart(R"({"id":)" + c.number + R"(,"mesh":)" + c.number + R"(,"sh":)" +
                                      c.number + R"(,"pa":)" + c.number + R"(,"ts":)" + c.number + "}");
        EXPECT_EQ(part.id, c.id);
        EXPECT_EQ(part.mesh, c.mesh);
        EXPECT_EQ(part.shirt, c.mesh);
        EXPECT_EQ(part.pants, c.mesh);
        EXPECT_EQ(part.tshirt, c.mesh);
    }
}

// Repeated ids survive parsing, in the order sent; merging by id is left to the part map. A
// message without a "parts" array, or one that is no object at all, gives an empty list and does
// not throw.
TEST(ParseSnapshot, KeepsRecordOrderAndReadsNoPartsWithoutAnArray) {
    const std::vector<DrawPart> parts = partsOf(R"([{"id":3},{"id":1},{"id":3}])");
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].id, 3u);
    EXPECT_EQ(parts[1].id, 1u);
    EXPECT_EQ(parts[2].id, 3u);
    EXPECT_TRUE(partsOf(R"({"id":1})").empty());
    EXPECT_TRUE(parseSnapshot(Json::parse(R"({"t":"snapshot"})")).empty());
    EXPECT_TRUE(parseSnapshot(Json::parse("[1,2]")).empty());
}

// The second record's name alone takes the whole budget. The third would still fit after the
// first, yet it is missing from the result: reading ends at the first part that does not fit and
// does not skip past it.
TEST(ParseSnapshot, StopsAtThePartBudget) {
    Json::Array records;
    records.push_back(Json::Object{{"id", 1}});
    records.push_back(Json::Object{{"id", 2}, {"n", std::string(partBudgetBytes, 'x')}});
    records.push_back(Json::Object{{"id", 3}});
    const std::vector<DrawPart> parts = parseSnapshot(Json::Object{{"parts", std::move(records)}});
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].id, 1u);
}

// Ids in "gone" must convert exactly as "id" does, or an erase would miss the part it names.
// Anything that is no usable number becomes 0, the id of parts sent without one.
TEST(ReadPartId, ConvertsLikeThePartIds) {
    EXPECT_EQ(readPartId(Json(5.7)), 5u);
    EXPECT_EQ(readPartId(Json(-1.0)), 4294967295u);
    EXPECT_EQ(readPartId(Json(std::nan(""))), 0u);
    EXPECT_EQ(readPartId(Json("5")), 0u);
    EXPECT_EQ(readPartId(Json()), 0u);
}

// ---- lighting ----

void expectDefaultLighting(const zan::LightingParams& l) {
    expectColour(l.ambient, 0.42, 0.44, 0.5);
    expectColour(l.sun, 0.85, 0.82, 0.74);
    expectColour(l.sky, 0.53, 0.74, 0.92);
    expectColour(l.fog, 0.53, 0.74, 0.92);
    EXPECT_EQ(l.brightness, 1);
    EXPECT_EQ(l.clock, 14);
    EXPECT_EQ(l.fogStart, 120);
    EXPECT_EQ(l.fogEnd, 480);
}

TEST(LightingFromJson, ReadsEveryMember) {
    const zan::LightingParams l = zan::LightingParams::fromJson(Json::parse(
        R"({"ambient":[0.1,0.2,0.3],"sun":[1,1,1],"sky":[0,0,1],"fog":[0.5,0.5,0.5],
            "brightness":2,"clock":6.5,"fogStart":10,"fogEnd":20})"));
    expectColour(l.ambient, 0.1, 0.2, 0.3);
    expectColour(l.sun, 1, 1, 1);
    expectColour(l.sky, 0, 0, 1);
    expectColour(l.fog, 0.5, 0.5, 0.5);
    EXPECT_EQ(l.brightness, 2);
    EXPECT_EQ(l.clock, 6.5);
    EXPECT_EQ(l.fogStart, 10);
    EXPECT_EQ(l.fogEnd, 20);
}

// Unlike hp in a part record, a lighting number that is present but malformed keeps its default: a
// null clock stays at 14 and does not become 0.
TEST(LightingFromJson, MissingOrMalformedMembersTakeTheirDefaults) {
    for (const char* text : {"null", "[1,2,3]", "{}", R"({"brightness":"x","clock":null,"sun":"red"})"}) {
        SCOPED_TRACE(text);
        expectDefaultLighting(zan::LightingParams::fromJson(Json::parse(text)));
    }
}

// Stricter than the colour of a part: with two or four elements the whole array is refused, where
// a part would take the components it finds.
TEST(LightingFromJson, ColoursNeedExactlyThreeElements) {
    expectColour(zan::LightingParams::fromJson(Json::parse(R"({"ambient":[1,1]})")).ambient, 0.42, 0.44, 0.5);
    expectColour(zan::LightingParams::fromJson(Json::parse(R"({"ambient":[1,1,1,1]})")).ambient, 0.42, 0.44, 0.5);
    // An element that is no number keeps that component's default.
    expectColour(zan::LightingParams::fromJson(Json::parse(R"({"ambient":[1,"a",0]})")).ambient, 1, 0.44, 0);
}

// ---- sameness of two parts ----

TEST(SamePart, EveryMemberCountsAndNumbersCompareBitForBit) {
    DrawPart base;
    // With == a NaN differs from itself, so a part holding one would look changed each time it is
    // sent and never keep its record.
    base.hp = std::nan("");
    EXPECT_TRUE(samePart(base, base));  // a NaN stands for itself
    // Each entry changes one member of a default part. The -0.0 equals the default 0 under == and
    // differs only in its sign bit. A member added to DrawPart needs an entry here, as the loop
    // cannot notice that one is missing.
    const std::vector<void (*)(DrawPart&)> changes = {
        [](DrawPart& p) { p.name = "x"; },      [](DrawPart& p) { p.model = "x"; },
        [](DrawPart& p) { p.face = "none"; },   [](DrawPart& p) { p.position.x = -0.0; },
        [](DrawPart& p) { p.size.y = 2; },      [](DrawPart& p) { p.colour.b = 1; },
        [](DrawPart& p) { p.transparency = 1; }, [](DrawPart& p) { p.yaw = 1; },
        [](DrawPart& p) { p.origin.z = 1; },    [](DrawPart& p) { p.rotation.y = 1; },
        [](DrawPart& p) { p.hasYaw = true; },   [](DrawPart& p) { p.id = 1; },
        [](DrawPart& p) { p.mesh = 1; },        [](DrawPart& p) { p.tex = true; },
        [](DrawPart& p) { p.shirt = 1; },       [](DrawPart& p) { p.pants = 1; },
        [](DrawPart& p) { p.tshirt = 1; },      [](DrawPart& p) { p.hasArm = true; },
        [](DrawPart& p) { p.armAngle = 1; },    [](DrawPart& p) { p.hp = 0; },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        // A fresh copy each round, so that the two parts differ in exactly one member.
        DrawPart changed = base;
        changes[i](changed);
        EXPECT_FALSE(samePart(base, changed)) << "change " << i;
    }
}

// ---- the range-checked integer conversion ----

TEST(TruncatedInteger, ConvertsOnlyWhatFitsTheType) {
    const double inf = std::numeric_limits<double>::infinity();
    // The range is checked after the fraction is cut off, so 2147483647.9 still fits, as do
    // -2147483648.9 below and -0.9 for an unsigned type.
    EXPECT_EQ(zan::truncatedInteger<std::int32_t>(2147483647.9), 2147483647);
    EXPECT_EQ(zan::truncatedInteger<std::int32_t>(2147483648.0), std::nullopt);
    EXPECT_EQ(zan::truncatedInteger<std::int32_t>(-2147483648.9), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(zan::truncatedInteger<std::int32_t>(-2147483649.0), std::nullopt);
    EXPECT_EQ(zan::truncatedInteger<std::uint16_t>(65535.5), 65535);
    EXPECT_EQ(zan::truncatedInteger<std::uint16_t>(65536.0), std::nullopt);
    EXPECT_EQ(zan::truncatedInteger<std::uint32_t>(-0.9), 0u);
    EXPECT_EQ(zan::truncatedInteger<std::uint32_t>(-1.0), std::nullopt);
    // The largest 64-bit integer, 2^63 - 1, has no exact double and rounds up to 2^63, so a plain
    // "not above the maximum" test would let this value in. The minimum, -2^63, is exact and is
    // accepted.
    EXPECT_EQ(zan::truncatedInteger<std::int64_t>(9223372036854775808.0), std::nullopt);  // 2^63
    EXPECT_EQ(zan::truncatedInteger<std::int64_t>(-9223372036854775808.0), std::numeric_limits<std::int64_t>::min());
    // NaN and the infinities have no integer value, and casting them to an integer type is
    // undefined behaviour in C++, so they must be refused before any cast.
    EXPECT_EQ(zan::truncatedInteger<int>(std::nan("")), std::nullopt);
    EXPECT_EQ(zan::truncatedInteger<int>(inf), std::nullopt);
    EXPECT_EQ(zan::truncatedInteger<int>(-inf), std::nullopt);
}

// The fallback -7 cannot be mistaken for a converted value here. No wrapping takes place: 1e10 is
// too large for int and gives -7, whereas as a part's id it would keep its low 32 bits,
// 1410065408.
TEST(JsonInteger, FallsBackForNonNumbersAndValuesOutOfRange) {
    EXPECT_EQ(zan::jsonInteger<int>(Json(12.5), -7), 12);
    EXPECT_EQ(zan::jsonInteger<int>(Json(), -7), -7);
    EXPECT_EQ(zan::jsonInteger<int>(Json("12"), -7), -7);
    EXPECT_EQ(zan::jsonInteger<int>(Json(true), -7), -7);
    EXPECT_EQ(zan::jsonInteger<int>(Json(1e10), -7), -7);
}

}  // namespace

// Property values in their tagged JSON form, both ways.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/instance.h"
#include "core/json.h"
#include "core/value.h"
#include "net/replicate.h"

namespace zan {
namespace {

// The alternative's index and text, which together tell two values apart.
std::string describe(const Value& value) { return std::to_string(value.index()) + ":" + toString(value); }

// One JSON text and the value it has to read as. An expected Value{} stands for input that is not
// a known shape, which gives an empty value and not an error.
struct ReadCase {
    const char* json;
    Value expected;
};

TEST(ValueJson, ReadsEveryShape) {
    const ReadCase cases[] = {
        {R"(true)", true},
        {R"(7)", 7.0},
        {R"("Center")", std::string("Center")},
        {R"(null)", Value{}},
        {R"([1,2,3])", Value{}},
        {R"({"$":"v3","v":[1,2.5,-3]})", Vec3{1, 2.5, -3}},
        {R"({"$":"c3","v":[1,0.5,0]})", Color3{1, 0.5, 0}},
        {R"({"$":"u2","v":[0.5,10,1,-4]})", UDim2{{0.5, 10}, {1, -4}}},
        {R"({"$":"ud","v":[0.5,10]})", UDim{0.5, 10}},
        {R"({"$":"v2","v":[800,600]})", Vec2{800, 600}},
        // Short, mistyped or missing components read as 0; extra ones and
        // extra members are ignored; colours are not clamped.
        {R"({"$":"v3","v":[1,2]})", Vec3{1, 2, 0}},
        {R"({"$":"v3","v":[1,"2",3]})", Vec3{1, 0, 3}},
        {R"({"$":"v3"})", Vec3{}},
        {R"({"$":"v3","v":7})", Vec3{}},
        {R"({"$":"ud","v":[0.5,10,99],"x":1})", UDim{0.5, 10}},
        {R"({"$":"c3","v":[2,-1,300]})", Color3{2, -1, 300}},
        // Tags are exactly two lower-case bytes.
        {R"({"$":"V3","v":[1,2,3]})", Value{}},
        {R"({"$":"v3x","v":[1,2,3]})", Value{}},
        {R"({"$":"v3\u0000","v":[1,2,3]})", Value{}},
        {R"({"$":"","v":[1,2,3]})", Value{}},
        {R"({"$":3,"v":[1,2,3]})", Value{}},
        {R"({"v":[1,2,3]})", Value{}},
        {R"({})", Value{}},
    };
    for (const ReadCase& c : cases) {
        const Value got = jsonToValue(Json::parse(c.json));
        // Tells apart alternatives that hold the same numbers, such as a Vec3 and a Color3, and
        // shows both sides on failure; valuesEqual then compares the values themselves.
        EXPECT_EQ(describe(got), describe(c.expected)) << c.json;
        EXPECT_TRUE(valuesEqual(got, c.expected)) << c.json;
    }
}

TEST(ValueJson, WritesTaggedObjectsWithTheTagFirst) {
    // The text is compared exactly: no spaces, whole numbers without a fraction, and 0.1 in its
    // short form. A UDim2 is flattened pair after pair, so {0.5, 10} and {1, -4} become
    // [0.5,10,1,-4].
    const std::pair<Value, const char*> cases[] = {
        {Value{}, "null"},
        {false, "false"},
        {0.1, "0.1"},
        {std::string("a\"b"), R"("a\"b")"},
        {Vec3{1, 2.5, -3}, R"({"$":"v3","v":[1,2.5,-3]})"},
        {Color3{1, 0.5, 0}, R"({"$":"c3","v":[1,0.5,0]})"},
        {UDim2{{0.5, 10}, {1, -4}}, R"({"$":"u2","v":[0.5,10,1,-4]})"},
        {UDim{0, 8}, R"({"$":"ud","v":[0,8]})"},
        {Vec2{800, 600}, R"({"$":"v2","v":[800,600]})"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(valueToJson(value).dump(), text) << describe(value);
}

TEST(ValueJson, ReferencesNeverSurviveTheTrip) {
    auto frame = Instance::create("Frame", "");
    // An empty reference and one to a live instance are both written as null. Reading null gives
    // the empty alternative and not an empty InstRef, so the type is lost as well.
    const InstRef refs[] = {InstRef(), InstRef(frame)};
    for (const InstRef& ref : refs) {
        const Json json = valueToJson(ref);
        EXPECT_TRUE(json.isNull());
        EXPECT_TRUE(std::holds_alternative<std::monostate>(jsonToValue(json)));
    }
}

TEST(ValueJson, EveryAlternativeRoundTripsDirectlyAndThroughText) {
    // The length is given because the text has a zero byte in the middle. Twelve characters are
    // written out, and the 13th is the literal's own closing zero, so the string also ends in a
    // zero byte. The byte 0xff cannot occur in valid UTF-8 and still has to come back unchanged.
    const std::string bytes("nul\0\x01\xff\xc3\xa9 \"\\/", 13);
    const std::vector<Value> values = {
        true, false, 0.0, -2.5, 1.0 / 3.0, 1e300, -1e-300, std::string(), bytes,
        Vec3{1.0 / 3.0, -0.0, 1e20}, Color3{0.64, 0.64, 0.64}, UDim2{{0.1, -7}, {0.9, 123456}},
        UDim{1.0 / 7.0, 8}, Vec2{-1e-9, 4.5},
    };
    for (const Value& value : values) {
        // Without text in between, a failure here lies in the conversion itself. The second trip
        // adds printing and parsing, which has to give enough digits for a number like 1.0 / 3.0
        // to return as the same double.
        const Value direct = jsonToValue(valueToJson(value));
        EXPECT_TRUE(valuesEqual(direct, value)) << describe(value);
        const Value viaText = jsonToValue(Json::parse(valueToJson(value).dump()));
        EXPECT_TRUE(valuesEqual(viaText, value)) << describe(value) << " became " << describe(viaText);
    }
}

}  // namespace
}  // namespace zan

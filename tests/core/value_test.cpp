// Property values as text (every alternative, zero bytes, references to
// destroyed instances) and their equality, references comparing by the
// instance they share.
#include "core/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/instance.h"

namespace zan {
namespace {

struct TextCase {
    Value value;
    const char* text;
};

TEST(ValueText, FormatsEachAlternative) {
    // Numbers keep at most 14 significant digits and drop trailing zeros. 1/3 therefore prints
    // fourteen threes, and 123456789012345, with its 15 digits, switches to exponent form and
    // loses the last one. Negative zero keeps its sign.
    const TextCase cases[] = {
        {Value{}, "nil"},
        {true, "true"},
        {false, "false"},
        {100.0, "100"},
        {1e20, "1e+20"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.33333333333333"},
        {-0.0, "-0"},
        {1e-5, "1e-05"},
        {123456789012345.0, "1.2345678901234e+14"},
        {std::string("Hello"), "Hello"},
        {std::string(), ""},
        {Vec3{1, 2.5, -3}, "1, 2.5, -3"},
        {Color3{0.64, 0.64, 0.64}, "0.64, 0.64, 0.64"},
        {UDim2{{0, 100}, {0.5, -10}}, "{0, 100}, {0.5, -10}"},
        {UDim{0, 8}, "0, 8"},
        {Vec2{800, 600}, "800, 600"},
        {InstRef{}, "nil"},
    };
    // The index tells which alternative failed, as the rows have no names.
    for (const auto& c : cases) EXPECT_EQ(toString(c.value), c.text) << "variant index " << c.value.index();
}

TEST(ValueText, KeepsEmbeddedZeroBytes) {
    // The explicit length is needed: built from the literal alone, the string would end at the
    // zero byte and hold just "a".
    const std::string text("a\0b", 3);
    EXPECT_EQ(toString(text), text);
}

TEST(ValueText, ReferencePrintsNameWhileAliveEvenWhenDestroyed) {
    auto inst = Instance::create("Folder", "Stuff");
    const Value ref = InstRef(inst);
    EXPECT_EQ(toString(ref), "Stuff");
    // Destroying does not free the object while inst still owns it, so its name can be read. Only
    // the reset below drops the last owner and turns the text into "nil".
    inst->destroy();
    EXPECT_EQ(toString(ref), "Stuff");
    inst.reset();
    EXPECT_EQ(toString(ref), "nil");
}

TEST(ValueEquality, FollowsAlternativeAndContents) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(valuesEqual(Value{}, Value{}));
    EXPECT_TRUE(valuesEqual(0.0, -0.0));
    EXPECT_FALSE(valuesEqual(nan, nan));
    // Alternatives are not converted to one another: text "1", the number 1 and true all differ,
    // and so do vectors and colours with the same components.
    EXPECT_FALSE(valuesEqual(std::string("1"), 1.0));
    EXPECT_FALSE(valuesEqual(true, 1.0));
    EXPECT_FALSE(valuesEqual(Value{}, false));
    EXPECT_TRUE(valuesEqual(std::string("a\0b", 3), std::string("a\0b", 3)));
    EXPECT_FALSE(valuesEqual(std::string("a\0b", 3), std::string("a\0c", 3)));
    EXPECT_TRUE(valuesEqual(Vec3{1, 2, 3}, Vec3{1, 2, 3}));
    EXPECT_FALSE(valuesEqual(Vec3{1, 2, 3}, Vec3{1, 2, 4}));
    EXPECT_FALSE(valuesEqual(Vec3{1, 2, 3}, Color3{1, 2, 3}));
    // Components compare as plain doubles, so a single NaN makes a vector unequal even to an
    // identical one.
    EXPECT_FALSE(valuesEqual(Vec3{nan, 0, 0}, Vec3{nan, 0, 0}));
    EXPECT_TRUE(valuesEqual(UDim2{{1, 2}, {3, 4}}, UDim2{{1, 2}, {3, 4}}));
    EXPECT_FALSE(valuesEqual(UDim2{{1, 2}, {3, 4}}, UDim2{{1, 2}, {3, 5}}));
    EXPECT_FALSE(valuesEqual(UDim{1, 2}, UDim{1, 3}));
    EXPECT_FALSE(valuesEqual(Vec2{1, 2}, Vec2{2, 1}));
    EXPECT_FALSE(valuesEqual(UDim{1, 2}, Vec2{1, 2}));
}

TEST(ValueEquality, ReferencesCompareByOwnershipBlock) {
    // Both instances have the same class and an empty name, so only their identity can tell them
    // apart.
    auto a = Instance::create("Folder", "");
    auto b = Instance::create("Folder", "");
    const InstRef refA = a;
    EXPECT_TRUE(valuesEqual(refA, InstRef(a)));
    EXPECT_FALSE(valuesEqual(refA, InstRef(b)));
    EXPECT_TRUE(valuesEqual(InstRef{}, InstRef{}));
    EXPECT_FALSE(valuesEqual(refA, InstRef{}));
    // From here refA has no living target, and locking it would give null just like an empty
    // reference. The checks below hold only if equality looks at the shared ownership, not at the
    // locked pointers.
    a.reset();
    EXPECT_TRUE(valuesEqual(refA, refA));       // still the same block once expired
    EXPECT_FALSE(valuesEqual(refA, InstRef{}));  // expired is not empty
    EXPECT_FALSE(valuesEqual(refA, 0.0));
}

}  // namespace
}  // namespace zan

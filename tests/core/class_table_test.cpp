// The class table: its classes and their base links, the ancestry resolved
// into class ids, which classes may be created, and the default properties
// each class starts with.
#include "core/class_table.h"

#include <gtest/gtest.h>

#include <set>

#include "core/instance.h"

namespace zan {
namespace {

TEST(ClassTable, HoldsSeventyTwoClassesRootedAtInstance) {
    const auto& table = classTable();
    EXPECT_EQ(table.size(), 72u);
    EXPECT_EQ(table.at("Instance"), "");
    for (const auto& [name, base] : table) {
        EXPECT_TRUE(Instance::classIsA(name, "Instance")) << name;
        // Instance is the one root. Its base is the empty string, which is not a class in the
        // table, so the check that the base exists has to leave it out.
        if (name != "Instance") {
            EXPECT_TRUE(table.contains(base)) << name;
        }
    }
    EXPECT_EQ(table.at("SpawnLocation"), "Part");
    EXPECT_EQ(table.at("ImageButton"), "GuiButton");
    EXPECT_EQ(table.at("DataModel"), "ServiceProvider");
}

TEST(ClassTable, IsAFollowsBaseLinks) {
    struct Case {
        const char* cls;
        const char* base;
        bool expected;
    };
    // A name counts as its own base even when the table does not know it, but an unknown name
    // reaches nothing else. The empty name matches nothing, itself included, and lookups respect
    // case, so "part" is not "Part".
    const Case cases[] = {
        {"SpawnLocation", "PVInstance", true}, {"SpawnLocation", "SpawnLocation", true},
        {"Part", "Model", false},              {"TextButton", "GuiObject", true},
        {"GuiButton", "TextButton", false},    {"RemoteEvent", "BaseRemoteEvent", true},
        {"Unknown", "Unknown", true},          {"Unknown", "Instance", false},
        {"Part", "", false},                   {"", "", false},
        {"part", "Instance", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Instance::classIsA(c.cls, c.base), c.expected) << c.cls << " / " << c.base;
    EXPECT_TRUE(Instance::isKnownClass("Instance"));
    EXPECT_FALSE(Instance::isKnownClass(""));
    EXPECT_FALSE(Instance::isKnownClass("part"));
}

// The ancestry resolved once into class ids says what walking the base
// links says, for every pair of classes; an instance answers for its class.
TEST(ClassTable, ResolvedAncestryAgreesWithTheBaseLinks) {
    const auto& table = classTable();
    // The plain reference answer: it takes a copy of the name and follows table.at() upwards until
    // it meets the base or reaches the empty base of Instance. From "SpawnLocation" the second
    // step is "Part". A base missing from the table would make at() throw instead of ending the
    // walk quietly.
    auto walksTo = [&table](std::string current, const std::string& base) {
        for (; !current.empty(); current = table.at(current))
            if (current == base) return true;
        return false;
    };
    for (const auto& [name, unused] : table) {
        const ClassInfo* cls = findClass(name);
        // ASSERT rather than EXPECT, because the lines below dereference the pointer.
        ASSERT_NE(cls, nullptr) << name;
        EXPECT_EQ(cls->name, name);
        // With 72 classes this compares 72 * 72 = 5184 ordered pairs, so wrong positives between
        // unrelated classes show up as well as missing ancestors.
        for (const auto& [baseName, unusedBase] : table)
            EXPECT_EQ(cls->isA(*findClass(baseName)), walksTo(name, baseName)) << name << " / " << baseName;
    }
    EXPECT_EQ(findClass("part"), nullptr);
    EXPECT_EQ(findClass(""), nullptr);
    const auto button = Instance::create("TextButton", "");
    EXPECT_EQ(button->classInfo(), findClass("TextButton"));
    EXPECT_TRUE(button->isA(*findClass("GuiObject")));
    EXPECT_FALSE(button->isA(*findClass("TextBox")));
}

TEST(ClassTable, CreateRefusesUnknownClassesAndBaseRemoteEvent) {
    for (const char* cls : {"Nope", "part", "", "BaseRemoteEvent"}) EXPECT_EQ(Instance::create(cls, "x"), nullptr) << cls;
    for (const auto& [name, base] : classTable()) {
        // The single class that is in the table and still cannot be created; the list above
        // already expects null for it.
        if (name == "BaseRemoteEvent") continue;
        auto inst = Instance::create(name, "");
        ASSERT_NE(inst, nullptr) << name;
        EXPECT_EQ(inst->className(), name);
        // The instance was created with an empty name, which falls back to the class name; a name
        // that is given, such as "Bar" below, is kept.
        EXPECT_EQ(inst->name(), name);
        EXPECT_EQ(inst->parent(), nullptr);
        EXPECT_FALSE(inst->destroyed());
    }
    EXPECT_EQ(Instance::create("Frame", "Bar")->name(), "Bar");
    EXPECT_TRUE(Instance::create("RemoteEvent", "")->properties().empty());
}

// The typed getters take a fallback as their second argument. The fallbacks here differ from the
// expected defaults (true where false is expected, "?" for texts, -1 for 0), so a property that is
// missing or holds another kind cannot pass by returning the fallback.
TEST(DefaultProperties, BlocksApplyByKindAndLaterOnesReplace) {
    auto part = Instance::create("Part", "");
    EXPECT_EQ(part->properties().size(), 10u);
    EXPECT_EQ(part->vec3("Size", {}).x, 4);
    EXPECT_EQ(part->color("Color", {}).g, 0.64);
    EXPECT_TRUE(part->boolean("CanCollide", false));
    // The same count as for Part: the block reaches SpawnLocation through its base class and adds
    // nothing of its own.
    EXPECT_EQ(Instance::create("SpawnLocation", "")->properties().size(), 10u);

    auto box = Instance::create("TextBox", "");
    EXPECT_EQ(box->string("Text", "?"), "");
    EXPECT_EQ(box->string("TextXAlignment", "?"), "Left");
    EXPECT_EQ(box->color("BackgroundColor3", {}).r, 1);
    EXPECT_FALSE(box->boolean("Active", true));
    EXPECT_EQ(box->number("MaxLength", -1), 0);

    auto textButton = Instance::create("TextButton", "");
    // Text and Active both differ from what TextBox starts with above, although both classes are
    // GuiObjects: the later, more specific blocks decide these values.
    EXPECT_EQ(textButton->string("Text", "?"), "Button");
    EXPECT_TRUE(textButton->boolean("Active", false));
    EXPECT_EQ(Instance::create("TextLabel", "")->string("Text", "?"), "Label");

    auto imageButton = Instance::create("ImageButton", "");
    EXPECT_TRUE(imageButton->boolean("Active", false));
    EXPECT_EQ(imageButton->string("Image", "?"), "");
    EXPECT_TRUE(imageButton->boolean("AutoButtonColor", false));

    auto scrolling = Instance::create("ScrollingFrame", "");
    EXPECT_TRUE(scrolling->boolean("Active", false));
    // The fallback has a scale of 1 on both axes, so reading 0 proves that the stored default was
    // used.
    EXPECT_EQ(scrolling->udim2("CanvasSize", {{1, 1}, {1, 1}}).x.scale, 0);

    // A GuiButton gets the GuiObject block only; the button block names exact classes.
    auto guiButton = Instance::create("GuiButton", "");
    EXPECT_EQ(guiButton->properties().size(), 12u);
    EXPECT_FALSE(guiButton->boolean("Active", true));
    EXPECT_FALSE(guiButton->properties().contains("AutoButtonColor"));

    auto humanoid = Instance::create("Humanoid", "");
    EXPECT_EQ(humanoid->properties().size(), 13u);
    EXPECT_EQ(humanoid->number("Health", 0), 100);
    EXPECT_EQ(Instance::create("Lighting", "")->color("Ambient", {}).b, 0.5);
    EXPECT_EQ(Instance::create("Tool", "")->string("GripHand", "?"), "Right");
    EXPECT_EQ(Instance::create("UIPadding", "")->properties().size(), 4u);
    EXPECT_EQ(Instance::create("UICorner", "")->udim("CornerRadius", {}).offset, 8);
}

TEST(DefaultProperties, SameNameMayHoldDifferentKindsPerClass) {
    // index() tells which alternative a Value holds, so these lines compare the kind and not the
    // contents. Code that reads "Position" has to know the class first: it is a Vec3 on a Part, a
    // UDim2 on a Frame and a Vec2 on an InputObject.
    EXPECT_EQ(Instance::create("Part", "")->get("Position").index(), Value(Vec3{}).index());
    EXPECT_EQ(Instance::create("Frame", "")->get("Position").index(), Value(UDim2{}).index());
    EXPECT_EQ(Instance::create("InputObject", "")->get("Position").index(), Value(Vec2{}).index());
    // CanvasSize is another such name: a Vec2 here, but a UDim2 on the ScrollingFrame tested
    // above.
    EXPECT_EQ(Instance::create("SurfaceGui", "")->vec2("CanvasSize", {}).x, 800);
    EXPECT_EQ(Instance::create("SurfaceGui", "")->get("Adornee").index(), Value(InstRef{}).index());
}

TEST(DefaultProperties, OnlyTheListedClassesHaveAny) {
    const char* withDefaults[] = {"BasePart", "Part", "SpawnLocation", "WedgePart", "Humanoid", "Tool", "Workspace",
                                  "Lighting", "GuiObject", "Frame", "TextLabel", "TextBox", "ImageLabel",
                                  "ScrollingFrame", "GuiButton", "TextButton", "ImageButton", "SurfaceGui",
                                  "ScreenGui", "UIListLayout", "UIGridLayout", "UICorner", "UIPadding", "UIStroke",
                                  "UIAspectRatioConstraint", "UIScale", "InputObject", "Tween"};
    std::set<std::string> expected(std::begin(withDefaults), std::end(withDefaults));
    // The set drops duplicates, so this count fails if a name is listed twice or if the list
    // changes without the number.
    EXPECT_EQ(expected.size(), 28u);
    for (const auto& [name, base] : classTable()) {
        // create() returns null for this class, and the next line dereferences the result without
        // a check.
        if (name == "BaseRemoteEvent") continue;
        // Compares in both directions: a listed class without properties fails, and so does an
        // unlisted class that has gained some. Whoever adds a block for a new class must extend
        // the list and the count above.
        EXPECT_EQ(!Instance::create(name, "")->properties().empty(), expected.contains(name)) << name;
    }
}

}  // namespace
}  // namespace zan

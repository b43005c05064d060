// SurfaceGui canvases on part faces: placement, visibility, rays and layout.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gui/surface.h"
#include "tests/gui/gui_tree.h"

namespace {

using zan::Instance;
using zan::Vec3;
using zan::gui::Surface;
using zan::test::node;

// The small tolerance absorbs the rounding that turning a part leaves, where a component that
// should be 0 may come out as a tiny fraction. The label tells apart the several vectors checked
// in one test.
void expectVec(Vec3 actual, Vec3 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-9) << what;
}

// Puts the part at the world origin, so expected coordinates are just half sizes plus the lift off
// the face. A missing surface fails the test but does not stop it, hence the default Surface
// instead of reading an empty optional.
Surface place(const std::shared_ptr<Instance>& gui, Vec3 size = {4, 2, 1}, Vec3 rotation = {}) {
    const auto placed = zan::gui::surface(*gui, {0, 0, 0}, size, rotation);
    EXPECT_TRUE(placed.has_value());
    return placed.value_or(Surface{});
}

TEST(SurfacePlacement, FrontAndTopFacesOfAnUnturnedPart) {
    auto gui = node("SurfaceGui", "S", nullptr, {{"SizingMode", std::string("PixelsPerStud")}, {"PixelsPerStud", 50.0}});
    const Surface front = place(gui);
    // The canvas starts at the corner x = 4/2, y = 2/2 and floats 0.002 in front of the face at z
    // = -0.5. Both axes span the whole face, so their lengths are its size in studs.
    expectVec(front.origin, {2, 1, -0.502}, "front origin");
    expectVec(front.uAxis, {-4, 0, 0}, "front u");
    expectVec(front.vAxis, {0, -2, 0}, "front v");
    expectVec(front.normal, {0, 0, -1}, "front normal");
    EXPECT_DOUBLE_EQ(front.width, 200);
    EXPECT_DOUBLE_EQ(front.height, 100);

    gui->set("Face", std::string("Top"));
    const Surface top = place(gui);
    expectVec(top.origin, {-2, 1.002, -0.5}, "top origin");
    expectVec(top.uAxis, {4, 0, 0}, "top u");
    expectVec(top.vAxis, {0, 0, 1}, "top v");
    expectVec(top.normal, {0, 1, 0}, "top normal");
    // The top face is only 1 stud deep, so its height is 1 * 50 pixels.
    EXPECT_DOUBLE_EQ(top.height, 50);
}

TEST(SurfacePlacement, ZOffsetLiftsAndUnknownFacesAreFront) {
    auto gui = node("SurfaceGui", "S", nullptr, {{"Face", std::string("Sideways")}});
    // An offset of 5 adds 0.0005 to the default lift of 0.002, while 50 and -50 move it by only
    // 0.001 either way: the lift is bounded and stays positive.
    for (const auto& [zOffset, lift] : {std::pair{5.0, 0.0025}, {50.0, 0.003}, {-50.0, 0.001}}) {
        gui->set("ZOffset", zOffset);
        EXPECT_NEAR(place(gui).origin.z, -0.5 - lift, 1e-12) << zOffset;
    }
}

TEST(SurfacePlacement, FixedSizeAndDegenerateFaces) {
    auto gui = node("SurfaceGui", "S", nullptr, {{"SizingMode", std::string("FixedSize")}});
    // With a square face, a canvas still sized by studs would come out square too.
    const Surface fixed = place(gui, {9, 9, 9});
    EXPECT_DOUBLE_EQ(fixed.width, 800);
    EXPECT_DOUBLE_EQ(fixed.height, 600);
    EXPECT_FALSE(zan::gui::surface(*gui, {}, {4, 2, 0}, {}));  // no depth: no front face
    gui->set("Enabled", false);
    EXPECT_FALSE(zan::gui::surface(*gui, {}, {4, 2, 1}, {}));
}

TEST(SurfacePlacement, TurningThePartTurnsTheCanvas) {
    auto gui = node("SurfaceGui", "S", nullptr);
    const Surface turned = place(gui, {4, 2, 1}, {0, 90, 0});
    expectVec(turned.normal, {-1, 0, 0}, "front of a part turned a quarter about Y");
    // Three different angles make the order of the turns matter, so the undo has to reverse that
    // order as well.
    expectVec(zan::gui::unrotateByPart(zan::gui::rotateByPart({1, 2, 3}, {10, 20, 30}), {10, 20, 30}), {1, 2, 3},
              "undo");
}

TEST(SurfaceRays, VisibilityAndIntersection) {
    auto gui = node("SurfaceGui", "S", nullptr, {{"PixelsPerStud", 50.0}});
    const Surface front = place(gui);
    EXPECT_TRUE(front.visibleFrom({0, 0, -10}, 0));
    EXPECT_FALSE(front.visibleFrom({0, 0, 10}, 0));   // behind
    EXPECT_FALSE(front.visibleFrom({0, 0, -10}, 5));  // too far
    // A maximum distance of 0 or below sets no limit.
    EXPECT_TRUE(front.visibleFrom({0, 0, -10}, -1));

    double t = -1;
    const auto hit = front.intersect({1, 0.5, -10}, {0, 0, 1}, t);
    ASSERT_TRUE(hit);
    // The ray meets the face 1 stud along the 4 stud u axis, so x = 1/4 * 200.
    EXPECT_NEAR(hit->x, 50, 1e-9);
    EXPECT_NEAR(hit->y, 25, 1e-9);
    // From z = -10 to the lifted canvas at z = -0.502.
    EXPECT_NEAR(t, 9.498, 1e-9);
    EXPECT_FALSE(front.intersect({0, 0, 10}, {0, 0, -1}, t));   // from behind
    EXPECT_FALSE(front.intersect({0, 0, -10}, {1, 0, 0}, t));   // parallel
    EXPECT_FALSE(front.intersect({0, 0, -10}, {0, 0, -1}, t));  // pointing away
}

TEST(SurfaceLayout, ItemsInCanvasPixelsWithoutThoseOutside) {
    auto gui = node("SurfaceGui", "S", nullptr);
    auto inside = node("Frame", "In", gui, {{"Position", zan::test::px(10, 10)}, {"Size", zan::test::px(50, 20)}});
    // Covers x from -60 to 0, so it merely touches the canvas edge, which counts as outside.
    node("Frame", "Left", gui, {{"Position", zan::test::px(-60, 10)}, {"Size", zan::test::px(60, 20)}});
    const auto items = zan::gui::surfaceLayout(gui, {200, 100}, true);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].inst, inside);
    EXPECT_EQ(zan::test::boxOf(items[0]), (zan::test::Box{10, 10, 50, 20}));
    EXPECT_TRUE(zan::gui::surfaceLayout(gui, {0, 100}, true).empty());
}

TEST(SurfacePart, AdorneeElseAParentPart) {
    auto model = node("Model", "M", nullptr);
    auto part = node("Part", "P", model);
    auto gui = node("SurfaceGui", "S", model);
    EXPECT_EQ(zan::gui::surfacePart(*gui), nullptr);  // a Model is no part
    gui->set("Adornee", zan::InstRef(part));
    EXPECT_EQ(zan::gui::surfacePart(*gui), part);
    gui->setParent(part);
    part->destroy();
    // The local pointer still keeps the part alive, so the null result comes from its being
    // destroyed, not freed.
    EXPECT_EQ(zan::gui::surfacePart(*gui), nullptr);
}

}  // namespace

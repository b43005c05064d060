// The canvases on world parts as the pointer finds them: placed for a
// frame, then hit by the camera's ray through the pointer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/gui/gui.h"
#include "tests/gui/gui_tree.h"

namespace {

using guiclient::Gui;
using zan::Instance;
using zan::test::node;

class GuiSurfaces : public testing::Test {
protected:
    void SetUp() override {
        gui.playerGui = Instance::create("PlayerGui", "");
        gui.userInputService = Instance::create("UserInputService", "");
        // A 4 x 2 part at the origin; the camera looks at its front from z -10.
        parts.push_back({1, {0, 0, 0}, {4, 2, 1}, {}, 0, false});
    }
    // A SurfaceGui on part 1 under root with one button over its whole canvas.
    std::shared_ptr<Instance> canvas(const std::shared_ptr<Instance>& root, zan::test::Props props = {}) {
        auto surface = node("SurfaceGui", "S", root, {{"_SurfacePartId", 1.0}, {"_SurfaceCanQuery", true}});
        for (const auto& [key, value] : props) surface->set(key, value);
        return node("TextButton", "B", surface, {{"Size", zan::test::fraction(1, 1)}});
    }
    Gui::SurfaceHit pointAtTheMiddle() {
        gui.placeSurfaces(parts, {0, 0, -10}, {0, 0, 0}, 100, 100, 0);
        return gui.surfacePointer(50, 50);
    }

    Gui gui;
    std::vector<Gui::WorldPart> parts;
};

TEST_F(GuiSurfaces, ThePointerFindsTheButtonOnAPlayerCanvas) {
    auto button = canvas(gui.playerGui);
    const Gui::SurfaceHit hit = pointAtTheMiddle();
    ASSERT_NE(hit.view, nullptr);
    EXPECT_EQ(hit.target, button);
    EXPECT_NEAR(hit.u, 100, 1e-6);  // the canvas is 200 x 100 pixels
    EXPECT_NEAR(hit.v, 50, 1e-6);
    EXPECT_EQ(gui.pointerTarget(50, 50), button);
    EXPECT_EQ(gui.surfacePointer(0, 0).view, nullptr);  // the ray passes beside the part
}

TEST_F(GuiSurfaces, WorldCanvasesAndInactiveOnesNeverTakeThePointer) {
    gui.surfaceRoot = Instance::create("Folder", "Surfaces");
    canvas(gui.surfaceRoot);
    canvas(gui.playerGui, {{"Active", false}});
    EXPECT_EQ(pointAtTheMiddle().view, nullptr);
    EXPECT_EQ(gui.surfaceViews.size(), 2u);  // drawn all the same
}

TEST_F(GuiSurfaces, OpaquePartsInFrontHideTheCanvas) {
    auto button = canvas(gui.playerGui);
    parts.push_back({2, {0, 0, -5}, {1, 1, 1}, {}, 0, false});
    EXPECT_EQ(pointAtTheMiddle().view, nullptr);
    parts[1].transparency = 1;
    EXPECT_EQ(pointAtTheMiddle().target, button);
    parts[1].transparency = 0;
    parts[1].hasYaw = true;  // characters do not hide canvases
    EXPECT_EQ(pointAtTheMiddle().target, button);
}

TEST_F(GuiSurfaces, AlwaysOnTopWinsOverANearerCanvas) {
    parts.push_back({2, {0, 0, -3}, {4, 2, 1}, {}, 0.5, false});
    auto far = canvas(gui.playerGui, {{"AlwaysOnTop", true}});
    auto near = canvas(gui.playerGui, {{"_SurfacePartId", 2.0}});
    EXPECT_EQ(pointAtTheMiddle().target, far);
    far->parent()->set("AlwaysOnTop", false);
    EXPECT_EQ(pointAtTheMiddle().target, near);
}

TEST_F(GuiSurfaces, HoverAndClicksReachCanvasObjects) {
    auto button = canvas(gui.playerGui);
    gui.placeSurfaces(parts, {0, 0, -10}, {0, 0, 0}, 100, 100, 0);
    int entered = 0;
    button->MouseEnter.connect([&entered](const std::vector<zan::Value>&) { ++entered; });
    gui.mouseMove(50, 50);
    EXPECT_EQ(entered, 1);
    EXPECT_TRUE(gui.mouseDown(50, 50, 1));
    EXPECT_EQ(gui.pressed, button);
}

}  // namespace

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

// Every canvas of a frame draws from one item limit: 30 canvases of 4,001
// frames give the items of one full layout between them.
TEST_F(GuiSurfaces, AllCanvasesOfAFrameShareOneItemLimit) {
    for (int c = 0; c < 30; ++c) {
        auto surface = node("SurfaceGui", "S", gui.playerGui, {{"_SurfacePartId", 1.0}});
        for (int i = 0; i < 4001; ++i) node("Frame", "", surface, {{"Size", zan::test::px(10, 10)}});
    }
    gui.placeSurfaces(parts, {0, 0, -10}, {0, 0, 0}, 100, 100, 0);
    std::size_t items = 0;
    for (const Gui::SurfaceView& view : gui.surfaceViews) items += view.items.size();
    EXPECT_EQ(items, 4001u);
}

// A canvas that faces the camera but lies out of its view (beside it,
// behind it, past the far plane) is neither laid out nor drawn.
TEST_F(GuiSurfaces, CanvasesOutOfViewAreNotLaidOut) {
    parts.push_back({2, {200, 0, 0}, {4, 2, 1}, {}, 0, false});    // far to the side
    parts.push_back({3, {0, 0, -30}, {4, 2, 1}, {}, 0, false});    // behind the camera
    parts.push_back({4, {0, 0, 700}, {400, 200, 1}, {}, 0, false}); // past the far plane
    parts.push_back({5, {0, 0, 500}, {400, 200, 1}, {}, 0, false}); // large and far, within it
    const struct {
        double part;
        const char* face;
        bool shown;
    } cases[] = {{1, "Front", true}, {2, "Front", false}, {3, "Back", false}, {4, "Front", false},
                 {5, "Front", true}};
    std::vector<std::shared_ptr<Instance>> buttons;
    for (const auto& c : cases)
        buttons.push_back(canvas(gui.playerGui, {{"_SurfacePartId", c.part}, {"Face", std::string(c.face)},
                                                 {"MaxDistance", 0.0}}));
    gui.placeSurfaces(parts, {0, 0, -10}, {0, 0, 0}, 100, 100, 0);
    std::vector<int> shown;
    for (const Gui::SurfaceView& view : gui.surfaceViews) shown.push_back(view.partId);
    EXPECT_EQ(shown, (std::vector<int>{1, 5}));
    for (std::size_t i = 0; i < buttons.size(); ++i)
        EXPECT_EQ(buttons[i]->vec2("AbsoluteSize", {0, 0}).x > 0, cases[i].shown) << "part " << cases[i].part;
}

// SurfaceGuis are found again once the tree changes, and a canvas names its
// part by a whole id; the first part of an id is the one used.
TEST_F(GuiSurfaces, CanvasesFollowTheTreeAndNameTheirPartById) {
    auto first = canvas(gui.playerGui);
    const auto placedOn = [&] {
        gui.placeSurfaces(parts, {0, 0, -10}, {0, 0, 0}, 100, 100, 0);
        std::vector<double> origins;
        for (const Gui::SurfaceView& view : gui.surfaceViews) origins.push_back(view.surface.origin.x);
        return origins;
    };
    EXPECT_EQ(placedOn(), (std::vector<double>{2}));
    auto folder = node("Folder", "F", gui.playerGui);
    canvas(node("Frame", "deeper", folder));
    EXPECT_EQ(placedOn(), (std::vector<double>{2, 2}));
    first->parent()->destroy();
    EXPECT_EQ(placedOn(), (std::vector<double>{2}));
    folder->destroy();
    canvas(gui.playerGui, {{"_SurfacePartId", 1.5}});
    EXPECT_EQ(placedOn(), (std::vector<double>{}));
    parts.push_back({1, {10, 0, 0}, {4, 2, 1}, {}, 0, false});
    canvas(gui.playerGui);
    EXPECT_EQ(placedOn(), (std::vector<double>{2}));
}

}  // namespace

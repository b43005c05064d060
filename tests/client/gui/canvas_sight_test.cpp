// What the camera shows of a canvas, in canvas pixels: the part inside the
// view, and of that the part where a text size is a pixel or more on screen.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "client/gui/canvas_sight.h"
#include "gui/surface.h"
#include "gui/vec_math.h"
#include "tests/gui/gui_tree.h"

namespace {

using guiclient::CanvasSight;
using guiclient::ShownArea;
using zan::Vec3;

// A 320 x 240 window's view from eye towards target.
guiclient::ViewVolume viewFrom(Vec3 eye, Vec3 target) {
    const Vec3 forward = zan::gui::normalised(zan::gui::minus(target, eye));
    const Vec3 right = zan::gui::normalised({-forward.z, 0, forward.x});
    const double tanHalfHeight = 0.5773502691896257;
    return {eye, forward, right, zan::gui::cross(right, forward), tanHalfHeight * 320 / 240, tanHalfHeight, 240};
}

TEST(CanvasSight, TextShowsWhereTheViewHoldsTheCanvasAndItsGlyphsReachAPixel) {
    const double kNone = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        double pixelsPerStud;
        Vec3 eye, target;
        double textSize;
        ShownArea shown;
    } cases[] = {
        {"seen whole", 50, {0, 0, -8}, {0, 0, 0}, 14, {{0, 200}, {0, 100}}},
        // 0.998 studs from the canvas the window holds 1.546 x 1.162 studs
        // of it, a pixel more on every side.
        {"seen from close by", 50, {1, 0.5, -1.2}, {1, 0.5, 0}, 14, {{11.347, 88.653}, {0, 54.050}}},
        // At 7.798 studs a text size of 6,736 canvas pixels spans a pixel.
        {"dense, seen whole, a size too small", 250000, {0, 0, -8}, {0, 0, 0}, 6700,
         {{kNone, -kNone}, {kNone, -kNone}}},
        {"dense, seen whole, a size large enough", 250000, {0, 0, -8}, {0, 0, 0}, 6800, {{0, 1e6}, {0, 5e5}}},
        // Aslant, the glyphs of size 1 reach a pixel only on the near half.
        {"aslant, larger text", 50, {-6, 0, -1}, {0, 0, 0}, 14, {{0, 200}, {0, 100}}},
        {"aslant, smaller text", 50, {-6, 0, -1}, {0, 0, 0}, 1, {{113.241, 200}, {0, 100}}},
        {"behind the eye", 50, {0, 0, -8}, {0, 0, -20}, 14, {{kNone, -kNone}, {kNone, -kNone}}},
    };
    for (const auto& c : cases) {
        // A 4 x 2 part at the origin; its front canvas faces -z.
        const auto gui = zan::test::node("SurfaceGui", "S", nullptr, {{"PixelsPerStud", c.pixelsPerStud}});
        const std::optional<zan::gui::Surface> canvas = zan::gui::surface(*gui, {0, 0, 0}, {4, 2, 0.4}, {0, 0, 0});
        ASSERT_TRUE(canvas);
        const ShownArea shown = CanvasSight(*canvas, viewFrom(c.eye, c.target)).forText(c.textSize);
        const auto expectAt = [&](double actual, double expected) {
            if (std::isinf(expected)) EXPECT_EQ(actual, expected) << c.what;
            else EXPECT_NEAR(actual, expected, 1e-3 * c.pixelsPerStud / 50) << c.what;
        };
        expectAt(shown.x.from, c.shown.x.from);
        expectAt(shown.x.to, c.shown.x.to);
        expectAt(shown.y.from, c.shown.y.from);
        expectAt(shown.y.to, c.shown.y.to);
    }
}

}  // namespace

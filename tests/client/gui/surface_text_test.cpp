// The text of canvases in the world, drawn into a hidden window through the
// world's camera: a frame queues what the window can show of it, and what
// shows is what the whole text queued would show.
#include <gtest/gtest.h>

#include <SDL_opengl.h>

#include <array>
#include <string>
#include <vector>

#include "client/gui/gui.h"
#include "client/world/camera.h"
#include "tests/gui/gui_tree.h"
#include "tests/support/counted_heap.h"
#include "tests/support/gl_window.h"

namespace {

using guiclient::Gui;
using zan::Vec3;

class SurfaceText : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.ok()) << SDL_GetError();
        gui.playerGui = zan::Instance::create("PlayerGui", "");
        // A 4 x 2 sign at the origin; its front canvas faces -z.
        parts.push_back({1, {0, 0, 0}, {4, 2, 0.4}, {}, 0, false});
    }

    // A sign canvas of that many pixels per stud with one label over all of
    // it, its text from the top left.
    void sign(double pixelsPerStud, const std::string& text, double textSize) {
        const auto surface = zan::test::node("SurfaceGui", "Sign", gui.playerGui,
                                             {{"_SurfacePartId", 1.0}, {"PixelsPerStud", pixelsPerStud}});
        zan::test::node("TextLabel", "Label", surface,
                        {{"Size", zan::test::fraction(1, 1)}, {"Text", text}, {"TextSize", textSize},
                         {"TextWrapped", true}, {"TextXAlignment", std::string("Left")},
                         {"TextYAlignment", std::string("Top")}, {"BackgroundTransparency", 1.0},
                         {"TextColor3", zan::Color3{1, 1, 1}}});
    }

    // The world's camera from eye to target, the window cleared.
    void look(Vec3 eye, Vec3 target) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        CameraState state;
        loadCamera(state, {eye, target, {}, 0}, gl.width(), gl.height());
    }

    // A frame of the canvases as the session draws them.
    std::vector<std::array<int, 3>> drawnByFrame(Vec3 eye, Vec3 target) {
        look(eye, target);
        gui.drawSurfaces(parts, eye, target, gl.width(), gl.height(), 0);
        return gl.region(0, 0, gl.width(), gl.height());
    }

    // The same canvases with each item's whole text queued.
    std::vector<std::array<int, 3>> drawnWhole(Vec3 eye, Vec3 target) {
        look(eye, target);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        for (const Gui::SurfaceView& view : gui.surfaceViews) {
            const zan::gui::Surface& s = view.surface;
            const GLdouble canvas[16] = {s.uAxis.x / s.width,  s.uAxis.y / s.width,  s.uAxis.z / s.width,  0,
                                         s.vAxis.x / s.height, s.vAxis.y / s.height, s.vAxis.z / s.height, 0,
                                         s.normal.x,           s.normal.y,           s.normal.z,           0,
                                         s.origin.x,           s.origin.y,           s.origin.z,           1};
            glPushMatrix();
            glMultMatrixd(canvas);
            for (const zan::gui::Item& item : view.items) gui.drawItem(item, nullptr);
            glPopMatrix();
        }
        return gl.region(0, 0, gl.width(), gl.height());
    }

    GlWindow gl{320, 240};
    Gui gui;
    std::vector<Gui::WorldPart> parts;
};

std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// A sign of a quarter million pixels per stud seen whole: its glyphs are
// thousands of times smaller than a pixel, and a frame queues none of them,
// so that what it allocates stays far below the 300,000 glyphs' quads.
TEST_F(SurfaceText, GlyphsFarBelowAPixelAreNotQueued) {
    sign(250000, repeated("sign text ", 30000), 14);
    const Vec3 eye{0, 0, -8}, target{0, 0, 0};
    drawnByFrame(eye, target);  // the first frame breaks the text into lines
    look(eye, target);
    const std::size_t before = zantest::heapLiveBytes();
    zantest::resetHeapPeak();
    gui.drawSurfaces(parts, eye, target, gl.width(), gl.height(), 0);
    EXPECT_LT(zantest::heapPeakBytes() - before, std::size_t{64} << 10);
    ASSERT_EQ(gui.surfaceViews.size(), 1u);
}

// Nor is such text broken into lines: a frame after the text changed
// allocates the label's copy of it, not its lines and their measures.
TEST_F(SurfaceText, GlyphsFarBelowAPixelAreNotBrokenIntoLines) {
    const std::string text = repeated("sign text ", 30000);
    sign(250000, "", 14);
    const Vec3 eye{0, 0, -8}, target{0, 0, 0};
    drawnByFrame(eye, target);
    gui.playerGui->children()[0]->children()[0]->set("Text", text);
    look(eye, target);
    const std::size_t before = zantest::heapLiveBytes();
    zantest::resetHeapPeak();
    gui.drawSurfaces(parts, eye, target, gl.width(), gl.height(), 0);
    EXPECT_LT(zantest::heapPeakBytes() - before, text.size() + (std::size_t{64} << 10));
}

// Signs whose text can be read, seen whole from afar and in part from close
// by, show exactly what their whole text queued shows. (The dense sign's
// text stays within the glyphs a frame's canvases may queue.)
TEST_F(SurfaceText, ReadableSignsLookAsTheirWholeTextQueued) {
    const struct {
        const char* what;
        double pixelsPerStud, textSize;
        std::string text;
        Vec3 eye, target;
    } cases[] = {
        {"an ordinary sign seen whole", 50, 14, "Welcome to the sign, read it from afar", {0, 0, -8}, {0, 0, 0}},
        {"a dense sign seen whole", 2000, 100, repeated("sign text ", 150), {0, 0, -6}, {0, 0, 0}},
        {"a dense sign's corner seen from close by", 2000, 100, repeated("sign text ", 150), {1.4, 0.6, -0.9},
         {1.4, 0.6, 0}},
        {"a dense sign seen aslant", 2000, 100, repeated("sign text ", 150), {-5, 0.3, -1.5}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        gui.playerGui = zan::Instance::create("PlayerGui", "");
        sign(c.pixelsPerStud, c.text, c.textSize);
        const auto frame = drawnByFrame(c.eye, c.target);
        ASSERT_EQ(gui.surfaceViews.size(), 1u) << c.what;
        EXPECT_GT(gl.litPixels(0, 0, gl.width(), gl.height(), 300), 30) << c.what;
        EXPECT_EQ(frame, drawnWhole(c.eye, c.target)) << c.what;
    }
}

}  // namespace

// The GUI's paint batch, read back from a hidden window: paint order and
// colours across text and shapes, how few draws a batch takes, and the
// scissor box of each run.
#include "client/draw/paint_batch.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include <SDL_opengl.h>

#include "client/draw/outline.h"
#include "client/draw/pen.h"
#include "client/draw/primitives.h"
#include "tests/support/gl_window.h"

namespace {

using guiclient::PaintBatch;
using guiclient::Scissor;

class PaintBatchDrawing : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.ok()) << SDL_GetError();
        gl.begin2D();
        mazeHud::alphaScale = 1;
    }

    GlWindow gl{128, 64};
    PaintBatch batch;
};

TEST_F(PaintBatchDrawing, ShapesAfterTextPaintAboveItInTheirOwnColour) {
    const guiclient::Pen pen = guiclient::penFor(true, 40);
    batch.text(pen, 4, 40, "MM", {1, 1, 1, 1});
    batch.rectangle(0, 0, 30, 64, {0.5, 0.25, 1, 1});
    batch.fill(guiclient::roundedPath(90, 10, 20, 20, 0), 100, 20, {0, 1, 0, 1});
    batch.draw();
    EXPECT_EQ(batch.lastDraws(), 1u);  // text and shapes in one run
    // Drawn from the atlas's opaque texel, a shape has exactly its colour.
    EXPECT_EQ(gl.pixel(10, 30), (std::array<int, 3>{128, 64, 255}));
    EXPECT_EQ(gl.pixel(100, 20), (std::array<int, 3>{0, 255, 0}));
    EXPECT_GT(gl.litPixels(31, 0, 50, 64, 600), 0);  // the text right of the rectangle shows

    // The same shapes drawn one by one, as the overlays draw them.
    gl.begin2D();
    mazeHud::rectangle(0, 0, 30, 64, 0.5, 0.25, 1, 1);
    EXPECT_EQ(gl.pixel(10, 30), (std::array<int, 3>{128, 64, 255}));
}

TEST_F(PaintBatchDrawing, OnlyAnotherAtlasOrScissorStartsADraw) {
    const guiclient::Pen small = guiclient::penFor(false, 12);
    const guiclient::Pen large = guiclient::penFor(false, 20);
    const auto cell = [&](const guiclient::Pen& pen) {
        batch.fill(guiclient::roundedPath(0, 0, 20, 10, 2), 10, 5, {0.2, 0.2, 0.3, 1});
        batch.text(pen, 1, 9, "12", {1, 1, 1, 1});
        batch.rectangle(18, 0, 2, 10, {1, 0, 0, 1});
    };
    struct Case {
        const char* what;
        std::function<void()> add;
        std::size_t draws;
    };
    const Case cases[] = {
        {"nothing", [] {}, 0},
        {"shapes only", [&] { batch.rectangle(0, 0, 5, 5, {1, 1, 1, 1}); }, 1},
        {"500 cells of one atlas", [&] { for (int i = 0; i < 500; ++i) cell(small); }, 1},
        {"an empty text", [&] { batch.text(large, 0, 10, "", {1, 1, 1, 1}); cell(small); }, 1},
        {"atlases in turn", [&] { cell(small); cell(large); cell(small); }, 3},
        {"a scissor box between cells",
         [&] {
             cell(small);
             batch.setScissor({true, 0, 0, 10, 10});
             cell(small);
             batch.setScissor({true, 0, 0, 10, 10});
             cell(small);
             batch.setScissor({});
             cell(small);
         },
         3},
    };
    for (const Case& c : cases) {
        gl.begin2D();
        batch.keepScissor();
        c.add();
        batch.draw();
        EXPECT_EQ(batch.lastDraws(), c.draws) << c.what;
        EXPECT_TRUE(batch.empty()) << c.what;
    }
}

TEST_F(PaintBatchDrawing, ShapesAfterTextOfFewerGlyphsThanBytesKeepTheirCorners) {
    batch.text(guiclient::penFor(false, 20), 2, 20, "\xC3\xA9\xC3\xA9", {1, 1, 1, 1});  // two glyphs, four bytes
    batch.fill(guiclient::roundedPath(50, 50, 0, 0, 0), 50, 50, {1, 0, 0, 1});         // covers nothing
    batch.ring(guiclient::roundedPath(60, 10, 40, 40, 0), guiclient::roundedPath(70, 20, 20, 20, 0), {0, 1, 0, 1});
    batch.fill(guiclient::roundedPath(104, 10, 20, 20, 6), 114, 20, {0, 0, 1, 1});
    batch.draw();
    EXPECT_GT(gl.litPixels(0, 0, 40, 30, 300), 0);
    EXPECT_EQ(gl.pixel(50, 50), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(gl.pixel(65, 30), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(gl.pixel(95, 45), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(gl.pixel(80, 30), (std::array<int, 3>{0, 0, 0}));  // the ring's hole
    EXPECT_EQ(gl.pixel(114, 20), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(gl.pixel(105, 11), (std::array<int, 3>{0, 0, 0}));  // outside the rounded corner
}

TEST_F(PaintBatchDrawing, EachRunHasItsScissorAndTheTestIsPutBack) {
    batch.setScissor({true, 0, 54, 10, 10});  // the top-left 10 x 10 pixels
    batch.rectangle(0, 0, 128, 64, {1, 0, 0, 1});
    batch.setScissor({});
    batch.rectangle(100, 40, 10, 10, {0, 1, 0, 1});
    batch.draw();
    EXPECT_EQ(gl.pixel(5, 5), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(gl.pixel(20, 5), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(gl.pixel(105, 45), (std::array<int, 3>{0, 255, 0}));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

// More than the batch holds goes to the driver in parts, in the order it
// was added: a text that fills the batch and one that runs past its end
// both show, and a rectangle added after them covers both.
TEST_F(PaintBatchDrawing, WhatOverflowsTheBatchIsDrawnInOrder) {
    const guiclient::Pen pen = guiclient::penFor(false, 20);
    const double advance = guiclient::advance(pen, 'W');
    const std::size_t batchQuads = PaintBatch::kMostVertices / 4;
    // The first text's last glyphs end at x 50, the second's first start there.
    const std::string first(batchQuads - 100, 'W'), second(200, 'W');
    batch.text(pen, 50 - advance * static_cast<double>(first.size()), 40, first, {1, 1, 1, 1});
    batch.text(pen, 50, 40, second, {1, 1, 1, 1});
    batch.rectangle(40, 0, 20, 64, {1, 0, 0, 1});
    batch.draw();
    EXPECT_GT(gl.litPixels(0, 0, 40, 64, 300), 20);
    EXPECT_GT(gl.litPixels(60, 0, 68, 64, 300), 20);
    EXPECT_EQ(gl.pixel(45, 30), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(gl.pixel(55, 30), (std::array<int, 3>{255, 0, 0}));
}

}  // namespace

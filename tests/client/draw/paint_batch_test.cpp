// The paint batch of the GUI and the overlays, read back from a hidden
// window: paint order and colours across text, shapes and pictures, how few
// draws a batch takes, the scissor box of each run, and the overlays' text
// on the pixels queued text takes.
#include "client/draw/paint_batch.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <tuple>

#include <SDL_opengl.h>

#include "client/draw/outline.h"
#include "client/draw/pen.h"
#include "client/draw/primitives.h"
#include "client/draw/texture.h"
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
}

// The overlays' text in a batch lands on exactly the pixels that the same
// text queued for the glyph batch lands on, at any position.
TEST_F(PaintBatchDrawing, OverlayTextLandsWhereQueuedTextLands) {
    for (const auto& [x, y, size] : {std::tuple{3.0, 2.0, 12}, {10.3, 20.6, 16}, {-4.5, 30.49, 24}}) {
        gl.begin2D();
        mazeHud::text(x, y, "Hg \xC3\xA9 W!", size);
        mazeHud::flushText();
        const auto queued = gl.region(0, 0, gl.width(), gl.height());
        gl.begin2D();
        mazeHud::text(batch, x, y, "Hg \xC3\xA9 W!", size);
        batch.draw();
        EXPECT_GT(gl.litPixels(0, 0, gl.width(), gl.height()), 20) << size;
        EXPECT_EQ(gl.region(0, 0, gl.width(), gl.height()), queued) << size;
    }
}

// A picture draws its own texture over what the batch drew before it, the
// queued text first; a shape after it is no picture's texel but its own
// colour. The picture stays bound.
TEST_F(PaintBatchDrawing, PicturesKeepTheirOwnTextureAmongShapesAndText) {
    const unsigned char red[4] = {255, 0, 0, 255};
    const gl::Texture texture = gl::uploadTexture({}, 1, 1, red);
    mazeHud::text(10, 10, "IIII", 24);
    const guiclient::PicturePoint square[] = {{100, 10, 0, 0}, {120, 10, 1, 0}, {120, 30, 1, 1}, {100, 30, 0, 1}};
    batch.text(guiclient::penFor(false, 12), 60, 50, "ab", {1, 1, 1, 1});
    batch.picture(texture.id(), square, {1, 1, 1, 1});
    batch.rectangle(110, 20, 10, 10, {0, 1, 0, 1});
    batch.draw();
    EXPECT_EQ(batch.lastDraws(), 3u);
    EXPECT_EQ(gl.pixel(105, 15), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(gl.pixel(115, 25), (std::array<int, 3>{0, 255, 0}));
    EXPECT_GT(gl.litPixels(0, 0, 80, 40), 20) << "the queued text";
    EXPECT_GT(gl.litPixels(60, 40, 30, 24), 5) << "the text before the picture";
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<std::uint32_t>(bound), texture.id());
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

    gl.begin2D();
    batch.picture(0, square, {1, 1, 1, 1});
    batch.picture(texture.id(), std::span(square, 2), {1, 1, 1, 1});
    batch.draw();
    EXPECT_EQ(gl.litPixels(0, 0, gl.width(), gl.height()), 0) << "no texture, or no area";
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

// A shape larger than a textured one may be is drawn untextured, even after
// text: with the texture coordinates moved off the atlas's opaque texel (to
// a texel no glyph of a 12 px atlas reaches), a shape drawn from that texel
// would not show, while one drawn untextured shows in its own colour.
TEST_F(PaintBatchDrawing, LargeShapesAfterTextAreDrawnUntextured) {
    const double w = gl.width(), h = gl.height();
    ASSERT_GT(w * h - 4, PaintBatch::kMostTexturedShapeArea) << "the window holds a large shape";
    const guiclient::Pen pen = guiclient::penFor(false, 12);
    struct Case {
        const char* what;
        std::function<void()> add;
    };
    const Case cases[] = {
        {"rectangle", [&] { batch.rectangle(0, 0, w, h, {1, 0, 0, 1}); }},
        {"rounded fill", [&] { batch.fill(guiclient::roundedPath(0, 0, w, h, 4), w / 2, h / 2, {1, 0, 0, 1}); }},
        {"ring",
         [&] {
             batch.ring(guiclient::roundedPath(0, 0, w, h, 0), guiclient::roundedPath(w / 2 - 1, h / 2 - 1, 2, 2, 0),
                        {1, 0, 0, 1});
         }},
    };
    glMatrixMode(GL_TEXTURE);
    glTranslated(0.5, 0.9, 0);
    glMatrixMode(GL_MODELVIEW);
    for (const Case& c : cases) {
        gl.begin2D();
        batch.text(pen, 2, 20, "ab", {1, 1, 1, 1});
        c.add();
        batch.draw();
        EXPECT_EQ(gl.pixel(10, 10), (std::array<int, 3>{255, 0, 0})) << c.what;
    }
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

// Text, small and large shapes in turn keep their paint order, whatever runs
// they are drawn in: what comes later covers what came before. Drawn in
// units of half a pixel, so that large shapes fit the small window.
TEST_F(PaintBatchDrawing, TextAndLargeShapesInTurnKeepTheirPaintOrder) {
    const double side = std::sqrt(2 * PaintBatch::kMostTexturedShapeArea);  // a large square's
    const int sidePixels = static_cast<int>(side / 2);
    ASSERT_LE(sidePixels, gl.height()) << "the squares fit the window";
    const guiclient::Pen pen = guiclient::penFor(true, 40);
    glScaled(0.5, 0.5, 1);
    batch.text(pen, 4, 80, "MM", {1, 1, 1, 1});               // under the blue square
    batch.rectangle(0, 0, side, side, {0, 0, 1, 1});          // large
    batch.text(pen, 4, 80, "II", {0, 1, 0, 1});               // over it
    batch.rectangle(side - 16, 0, 16, 16, {1, 0, 0, 1});      // small, over it
    batch.text(pen, side - 24, 80, "MM", {1, 1, 0, 1});       // across its right edge
    batch.rectangle(side, 0, side, side, {0, 1, 1, 0.5});     // large, over that text's right part
    batch.draw();
    int red = 0, green = 0;
    for (const auto& c : gl.region(0, 0, sidePixels - 14, sidePixels)) {
        red += c[0] > 0;
        green += c[1] > c[2];
    }
    EXPECT_EQ(red, 0) << "the first text shows through the square";
    EXPECT_GT(green, 20) << "the second text under the square";
    EXPECT_EQ(gl.pixel(sidePixels - 2, 2), (std::array<int, 3>{255, 0, 0}));
    // The last text is yellow over the blue square, and under the half
    // covering cyan one mixed with it: at most half red.
    EXPECT_GT(gl.brightest(sidePixels - 12, 0, 12, sidePixels)[0], 200);
    const int mixedRed = gl.brightest(sidePixels + 1, 0, 20, sidePixels)[0];
    EXPECT_GT(mixedRed, 20);
    EXPECT_LE(mixedRed, 128);
}

// Text stops where the allowed glyphs run out, across texts; a batch that
// only counts takes as many glyphs from its allowance as the drawing one
// queues, and draws nothing.
TEST_F(PaintBatchDrawing, TextStopsWhereTheAllowedGlyphsRunOut) {
    const guiclient::Pen pen = guiclient::penFor(false, 20);
    struct Case {
        std::size_t allowed;
        std::string first, second;              // the texts
        std::string firstQueued, secondQueued;  // what of them shows
    };
    const Case cases[] = {
        {3, "MMMMMM", "MMMM", "MMM", ""},
        {5, "MMM", "MMMM", "MMM", "MM"},
        {0, "MMM", "M", "", ""},
        {PaintBatch::kAnyGlyphs, "MMM", "MM", "MMM", "MM"},
    };
    const auto addTexts = [&](PaintBatch& to, const std::string& first, const std::string& second) {
        to.text(pen, 4, 24, first, {1, 1, 1, 1});
        to.text(pen, 4, 54, second, {1, 1, 1, 1});
    };
    for (const Case& c : cases) {
        gl.begin2D();
        PaintBatch whole;
        addTexts(whole, c.firstQueued, c.secondQueued);
        whole.draw();
        const auto expected = gl.region(0, 0, gl.width(), gl.height());
        gl.begin2D();
        batch.allowGlyphs(c.allowed);
        addTexts(batch, c.first, c.second);
        batch.draw();
        EXPECT_EQ(gl.region(0, 0, gl.width(), gl.height()), expected) << c.allowed;
        const std::size_t queued = c.firstQueued.size() + c.secondQueued.size();
        EXPECT_EQ(batch.glyphsLeft(), c.allowed - queued);

        PaintBatch tally(PaintBatch::Use::countGlyphs);
        tally.allowGlyphs(c.allowed);
        addTexts(tally, c.first, c.second);
        tally.rectangle(0, 0, 50, 50, {1, 1, 1, 1});
        EXPECT_EQ(tally.glyphsLeft(), c.allowed - queued);
        gl.begin2D();
        tally.draw();
        EXPECT_EQ(gl.litPixels(0, 0, gl.width(), gl.height()), 0);
    }
}

}  // namespace

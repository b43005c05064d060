// Text on the OpenGL context: atlases baked per face and size, widths and the
// pen that agrees with them, the baseline, colour and opacity, queued text and
// the order it is drawn in beside rectangles and layers, and the state it restores.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <SDL_opengl.h>

#include "client/draw/font.h"
#include "client/draw/primitives.h"
#include "tests/support/gl_window.h"

namespace {

class TextDrawing : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.ok()) << SDL_GetError();
        gl.begin2D();
        mazeHud::alphaScale = 1;
    }
    void TearDown() override { mazeHud::alphaScale = 1; }

    // Lowest and highest rows with a lit pixel in columns [x, x + width).
    std::pair<int, int> litRows(int x, int width) const {
        int top = -1, bottom = -1;
        for (int y = 0; y < gl.height(); ++y) {
            if (gl.litPixels(x, y, width, 1) == 0) continue;
            if (top < 0) top = y;
            bottom = y;
        }
        return {top, bottom};
    }

    GlWindow gl;
};

TEST_F(TextDrawing, AtlasIsBakedOncePerFaceAndSize) {
    const mazeHud::font::Atlas& regular = mazeHud::font::atlas(false, 12);
    const mazeHud::font::Atlas& bold = mazeHud::font::atlas(true, 12);
    EXPECT_EQ(&mazeHud::font::atlas(false, 12), &regular);
    EXPECT_NE(&bold, &regular);
    EXPECT_NE(&mazeHud::font::atlas(false, 13), &regular);
    EXPECT_NE(regular.texture, 0u);
    EXPECT_NE(bold.texture, regular.texture);
    EXPECT_EQ(regular.pixelSize, 12.0f);
    EXPECT_GT(regular.glyphs['A' - 32].xadvance, 0);
    // The semibold face is wider than the regular one.
    EXPECT_GT(bold.glyphs['m' - 32].xadvance, regular.glyphs['m' - 32].xadvance);
}

TEST_F(TextDrawing, WidthIsTheSumOfTheAdvancesOfTheDecodedText) {
    EXPECT_EQ(mazeHud::textWidth("", 12), 0);
    const auto& regular = mazeHud::font::atlas(false, 12);
    EXPECT_DOUBLE_EQ(mazeHud::textWidth("Ab", 12),
                     double(regular.glyphs['A' - 32].xadvance) + double(regular.glyphs['b' - 32].xadvance));
    EXPECT_DOUBLE_EQ(mazeHud::textWidth("\xE2\x82\xAC", 12), 3 * mazeHud::textWidth("?", 12));
    EXPECT_DOUBLE_EQ(mazeHud::textWidth("\xC3\xA9", 12), regular.glyphs[0xE9 - 32].xadvance);
    // 16 and 24 px measure with the semibold face.
    EXPECT_DOUBLE_EQ(mazeHud::textWidth("m", 16), mazeHud::font::atlas(true, 16).glyphs['m' - 32].xadvance);
    EXPECT_DOUBLE_EQ(mazeHud::textWidth("m", 24), mazeHud::font::atlas(true, 24).glyphs['m' - 32].xadvance);
}

TEST_F(TextDrawing, PrefixWidthsAreTheWidthsOfEveryStart) {
    // ASCII, two-byte characters (cut between their bytes too), a three-byte
    // one, a lead byte followed by ASCII, a tab and a lone lead at the end.
    const std::string text = "Az\xC3\xA9\xC3\x9F\xE2\x82\xAC\xC3" "A\t~\xC2";
    for (const int size : {12, 16}) {
        const std::vector<double> widths = mazeHud::prefixWidths(text, size);
        ASSERT_EQ(widths.size(), text.size() + 1);
        for (std::size_t n = 0; n <= text.size(); ++n)
            EXPECT_EQ(widths[n], mazeHud::textWidth(text.substr(0, n), size)) << size << " px, " << n << " bytes";
    }
    EXPECT_EQ(mazeHud::prefixWidths("", 12), std::vector<double>{0});
}

TEST_F(TextDrawing, PenMatchesTheMeasuredWidth) {
    const auto& atlas = mazeHud::font::atlas(true, 16);
    const float end = mazeHud::font::layoutGlyphs(atlas, 10, 30, "Tool 7", [](const mazeHud::font::GlyphQuad&) {});
    EXPECT_NEAR(end - 10, mazeHud::textWidth("Tool 7", 16), 1e-3);
}

TEST_F(TextDrawing, TextSitsOnABaselineAt78PercentOfItsSize) {
    mazeHud::text(10, 20, "HHH", 16);
    mazeHud::flushText();
    const auto [top, bottom] = litRows(10, 40);
    // Capital H stands on the baseline, 12.48 px below y; its box starts at the
    // baked offset above it, rounded to a whole pixel.
    const float baseline = 20 + 12.48f;
    EXPECT_NEAR(bottom, baseline, 1.5);
    const auto& glyph = mazeHud::font::atlas(true, 16).glyphs['H' - 32];
    EXPECT_NEAR(top, std::floor(baseline + glyph.yoff + 0.5f), 1);
}

TEST_F(TextDrawing, TextIsDrawnInItsColourScaledByTheGlobalOpacity) {
    mazeHud::text(10, 10, "\xC2\xA0IIIIIIII", 24);  // a no-break space, then thick strokes
    mazeHud::flushText();
    EXPECT_GT(gl.litPixels(0, 0, gl.width(), gl.height()), 50);
    const auto brightest = gl.brightest(10, 10, 70, 30);
    EXPECT_NEAR(brightest[0], 237, 3);
    EXPECT_NEAR(brightest[1], 245, 3);
    EXPECT_NEAR(brightest[2], 255, 3);

    gl.begin2D();
    mazeHud::alphaScale = 0.5;
    mazeHud::text(10, 10, "\xC2\xA0IIIIIIII", 24);
    mazeHud::flushText();
    EXPECT_NEAR(gl.brightest(10, 10, 70, 30)[2], 128, 3);
}

TEST_F(TextDrawing, QueuedTextIsDrawnOnlyWhenFlushed) {
    mazeHud::text(10, 10, "IIII", 24);
    mazeHud::text(10, 40, "IIII", 12);  // another atlas
    EXPECT_EQ(gl.litPixels(0, 0, gl.width(), gl.height()), 0);
    mazeHud::flushText();
    EXPECT_GT(gl.litPixels(0, 0, 80, 35), 20);
    EXPECT_GT(gl.litPixels(0, 35, 80, 25), 10);
    // Flushed text is not drawn twice: cleared, a second flush leaves nothing.
    glClear(GL_COLOR_BUFFER_BIT);
    mazeHud::flushText();
    EXPECT_EQ(gl.litPixels(0, 0, gl.width(), gl.height()), 0);
}

TEST_F(TextDrawing, ARectangleDrawsTheTextQueuedBeforeItUnderneath) {
    mazeHud::text(10, 10, "IIII", 24);
    guiclient::PaintBatch batch;
    batch.rectangle(0, 0, 100, 50, {0, 0, 0, 1});  // covers the text
    batch.draw();
    mazeHud::flushText();
    EXPECT_EQ(gl.litPixels(0, 0, gl.width(), gl.height()), 0);
}

// What places and clips a text is taken when it is queued: changing it
// before the text is drawn moves and clips nothing.
TEST_F(TextDrawing, QueuedTextIsDrawnInThePlacementItWasQueuedIn) {
    const int w = gl.width(), h = gl.height();
    const struct Case {
        const char* what;
        std::function<void()> beforeQueueing, afterQueueing;
        SDL_Rect lit;  // every lit pixel lies in it
    } cases[] = {
        {"the model-view moved after", [] {}, [] { glTranslated(120, 0, 0); }, {10, 10, 50, 30}},
        {"the projection replaced after", [] {},
         [] {
             glMatrixMode(GL_PROJECTION);
             glLoadIdentity();
             glOrtho(0, 64, 32, 0, -1, 1);
             glMatrixMode(GL_MODELVIEW);
         },
         {10, 10, 50, 30}},
        {"the scissor turned on elsewhere after", [] {},
         [] {
             glEnable(GL_SCISSOR_TEST);
             glScissor(200, 0, 20, 20);
         },
         {10, 10, 50, 30}},
        {"the depth test turned on over nearer depths after", [] {},
         [] {
             glClearDepth(0);
             glClear(GL_DEPTH_BUFFER_BIT);
             glEnable(GL_DEPTH_TEST);
         },
         {10, 10, 50, 30}},
        {"queued moved, the matrix popped after",
         [] {
             glPushMatrix();
             glTranslated(100, 50, 0);
         },
         [] { glPopMatrix(); }, {110, 60, 50, 30}},
        {"queued in a scissor that cuts it, the scissor off after",
         [h] {
             glEnable(GL_SCISSOR_TEST);
             glScissor(0, 0, 25, h);
         },
         [] { glDisable(GL_SCISSOR_TEST); }, {10, 10, 15, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        glDisable(GL_SCISSOR_TEST);
        glClearDepth(1);
        gl.begin2D();
        c.beforeQueueing();
        mazeHud::text(10, 10, "IIII", 24);
        c.afterQueueing();
        mazeHud::flushText();
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_DEPTH_TEST);
        const int inside = gl.litPixels(c.lit.x, c.lit.y, c.lit.w, c.lit.h);
        EXPECT_GT(inside, 10);
        EXPECT_EQ(gl.litPixels(0, 0, w, h), inside);
    }
}

// Texts of one placement are drawn together only while no other placement
// comes between them: what was queued last lies on top.
TEST_F(TextDrawing, TextsOfChangingPlacementsAreDrawnInTheOrderQueued) {
    const mazeHud::font::Atlas& atlas = mazeHud::font::atlas(false, 12);
    constexpr float opaque = (mazeHud::font::kOpaqueTexel + 0.5f) / mazeHud::font::kAtlasSide;
    const auto square = [&](const mazeHud::GlyphColour& colour) {
        mazeHud::glyphBatch().add(atlas.texture, colour, [&](auto&& add) {
            add(mazeHud::font::GlyphQuad{20, 20, 60, 60, opaque, opaque, opaque, opaque});
        });
    };
    square({1, 0, 0, 1});
    glEnable(GL_SCISSOR_TEST);  // the same pixels, but another placement
    glScissor(0, 0, gl.width(), gl.height());
    square({0, 1, 0, 1});
    glDisable(GL_SCISSOR_TEST);
    square({0, 0, 1, 1});
    mazeHud::flushText();
    EXPECT_EQ(gl.pixel(40, 40), (std::array<int, 3>{0, 0, 255}));
}

// A layer sets its own 2D state and ends with its text drawn.
TEST_F(TextDrawing, ALayerEndsWithItsTextDrawn) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glTranslated(3, 3, 0);
    {
        const mazeHud::Layer2D layer(gl.width(), gl.height());
        mazeHud::text(10, 10, "IIII", 24);
        EXPECT_EQ(gl.litPixels(0, 0, gl.width(), gl.height()), 0);
    }
    const int inside = gl.litPixels(10, 10, 50, 30);
    EXPECT_GT(inside, 20);
    EXPECT_EQ(gl.litPixels(0, 0, gl.width(), gl.height()), inside);
}

// What is painted on a layer and the text queued on it are drawn when it
// ends; a layer inside another draws what the outer one painted before it
// first.
TEST_F(TextDrawing, ALayerEndsWithWhatWasPaintedOnItDrawnInOrder) {
    {
        const mazeHud::Layer2D outer(gl.width(), gl.height());
        outer.batch().rectangle(0, 0, 50, 50, {1, 0, 0, 1});
        {
            const mazeHud::Layer2D inner(gl.width(), gl.height());
            inner.batch().rectangle(40, 0, 50, 50, {0, 0, 1, 1});
            mazeHud::text(10, 55, "IIII", 24);
        }
        EXPECT_EQ(gl.pixel(45, 45), (std::array<int, 3>{0, 0, 255}));
        outer.batch().rectangle(80, 0, 20, 50, {0, 1, 0, 1});
        EXPECT_EQ(gl.pixel(85, 45), (std::array<int, 3>{0, 0, 255}));
    }
    EXPECT_EQ(gl.pixel(5, 45), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(gl.pixel(85, 45), (std::array<int, 3>{0, 255, 0}));
    EXPECT_GT(gl.brightest(10, 55, 30, 30)[1], 200) << "the text";
}

TEST_F(TextDrawing, EachLineKeepsTheOpacityItWasQueuedWith) {
    mazeHud::alphaScale = 0.5;
    mazeHud::text(10, 10, "\xC2\xA0IIIIIIII", 24);
    mazeHud::alphaScale = 1;
    mazeHud::text(10, 50, "\xC2\xA0IIIIIIII", 24);
    mazeHud::flushText();
    EXPECT_NEAR(gl.brightest(10, 10, 70, 30)[2], 128, 3);
    EXPECT_NEAR(gl.brightest(10, 50, 70, 30)[2], 255, 3);
}

TEST_F(TextDrawing, EmptyTextDrawsNothing) {
    mazeHud::text(10, 10, "", 24);
    mazeHud::flushText();
    EXPECT_EQ(gl.litPixels(0, 0, gl.width(), gl.height()), 0);
}

TEST_F(TextDrawing, TextRestoresTheStateItChanged) {
    glColor4d(0.1, 0.2, 0.3, 0.4);
    glDisable(GL_BLEND);
    mazeHud::text(5, 5, "state", 12);
    mazeHud::flushText();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLdouble colour[4];
    glGetDoublev(GL_CURRENT_COLOR, colour);
    EXPECT_NEAR(colour[0], 0.1, 1e-3);
    EXPECT_NEAR(colour[3], 0.4, 1e-3);
}

TEST_F(TextDrawing, RectangleAlphaIsScaledAndNothingElseChanges) {
    mazeHud::alphaScale = 0.5;
    guiclient::PaintBatch batch;
    batch.rectangle(20, 20, 30, 10, {1, 1, 1, 0.8});
    batch.draw();
    EXPECT_EQ(gl.pixel(35, 25), (std::array<int, 3>{102, 102, 102}));  // alpha 0.4 over black
    EXPECT_EQ(gl.pixel(19, 25), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(gl.pixel(50, 25), (std::array<int, 3>{0, 0, 0}));  // right edge excluded
    EXPECT_EQ(gl.litPixels(0, 0, gl.width(), gl.height()), 300);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

// Sizes are held to 1..200 px, and the cache keeps a bounded number of
// atlases: the least recently used one goes, with its texture.
TEST_F(TextDrawing, AtlasSizesAreBoundedAndTheLeastRecentlyUsedIsDropped) {
    EXPECT_EQ(&mazeHud::font::atlas(false, 100000), &mazeHud::font::atlas(false, 200));
    EXPECT_EQ(&mazeHud::font::atlas(false, -5), &mazeHud::font::atlas(false, 1));
    EXPECT_EQ(mazeHud::font::atlas(true, 1 << 30).pixelSize, 200.0f);

    const GLuint kept = mazeHud::font::atlas(false, 37).texture;
    const GLuint dropped = mazeHud::font::atlas(true, 150).texture;
    ASSERT_TRUE(glIsTexture(dropped));
    // Enough other sizes to fill the cache, the 37 px atlas used all along.
    for (int size = 41; size < 41 + int(mazeHud::font::kMaxCachedAtlases); ++size) {
        mazeHud::font::atlas(true, size);
        EXPECT_EQ(mazeHud::font::atlas(false, 37).texture, kept);
    }
    EXPECT_FALSE(glIsTexture(dropped));
    EXPECT_TRUE(glIsTexture(kept));
    EXPECT_NE(mazeHud::font::atlas(true, 150).texture, 0u);  // baked again on demand
}

}  // namespace

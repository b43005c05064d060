// The overlay's texts and lists when a server makes them far larger than the
// window: texts are cut at their first character past the space they show
// in before anything else of them is measured, rows and columns outside the
// window are skipped, and the overlay's paint batch keeps no storage for
// them; the tails of balloons; and the menu's fade inside another.
#include <gtest/gtest.h>

#include <string>

#include <SDL_opengl.h>

#include "client/draw/primitives.h"
#include "client/hud/hud.h"
#include "client/hud/hud_layout.h"
#include "client/hud/shapes.h"
#include "client/hud/wrap_chat.h"
#include "tests/support/gl_window.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

class HudDrawing : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.ok()) << SDL_GetError();
        gl.begin2D();
        mazeHud::flushText();
    }

    // Storage, in quads, that the overlay's paint batch holds once the
    // overlay is drawn; the batch keeps what it needed (some thousands of
    // quads at most here).
    std::size_t quadsStoredAfterDraw() {
        hud.draw(kWidth, kHeight, 1, "me");
        const mazeHud::Layer2D layer(kWidth, kHeight);
        return layer.batch().storedVertices() / 4;
    }

    GlWindow gl{kWidth, kHeight};
    social::Hud hud;
};

constexpr std::size_t kWindowOfQuads = 20000;

TEST_F(HudDrawing, CutPastEndsAtTheFirstCharacterBeyondTheWidth) {
    const double a = mazeHud::textWidth("a", 16), ab = mazeHud::textWidth("ab", 16);
    const struct {
        std::string text;
        double maxWidth;
        std::string expected;
    } cases[] = {
        {"", 10, ""},
        {"abc", 1e9, "abc"},
        {"abc", 0, "a"},
        {"abc", a / 2, "a"},
        {"abc", ab, "abc"},  // "ab" is not wider than its own width: "c" is the first past it
        {"abc", ab - 0.01, "ab"},
        {"\xC3\xA9xyz", 0, "\xC3\xA9"},  // a two-byte character stays whole
    };
    for (const auto& c : cases) EXPECT_EQ(mazeHud::cutPast(c.text, c.maxWidth, 16), c.expected) << c.text;
}

TEST_F(HudDrawing, ANameCutToFitIsTheSameWhateverFollowsPastTheWidth) {
    const std::string start = "Someone with a rather long name \xC3\xA9 indeed";
    const std::string name = start + std::string(2'000'000, 'W');
    for (double width : {-5.0, 0.0, 40.0, 166.0, 300.0}) {
        const std::string_view cut = social::cutToFit(name, width, social::TextStyle::Label);
        EXPECT_EQ(cut, social::cutToFit(start + "WWWWWWWWWWWWWWWWWWWWWWWW", width, social::TextStyle::Label)) << width;
        EXPECT_LT(cut.size(), start.size() + 24) << width;
    }
}

// A notice wider than the window shows its start, centred, and the rest is
// neither measured nor queued.
TEST_F(HudDrawing, AHugeNoticeShowsItsStartAndQueuesOnlyWhatShows) {
    hud.onMessage(zan::Json::parse(R"({"t": "notice", "text": ")" + std::string(3000, 'W') + R"("})"), 0);
    ASSERT_LT(quadsStoredAfterDraw(), kWindowOfQuads);
    const int wide = gl.litPixels(0, 76, kWidth, 16, 600);

    gl.begin2D();
    hud.onMessage(zan::Json::parse(R"({"t": "notice", "text": ")" + std::string(3000, 'W') +
                                   std::string(3'000'000, '.') + R"("})"),
                  0);
    EXPECT_LT(quadsStoredAfterDraw(), kWindowOfQuads);
    EXPECT_GT(wide, 2000);
    EXPECT_EQ(gl.litPixels(0, 76, kWidth, 16, 600), wide);
}

TEST_F(HudDrawing, RowsBelowTheWindowAndColumnsLeftOfItAreNotQueued) {
    for (int i = 0; i < 10000; ++i) hud.players.push_back({i, "player number " + std::to_string(i), false, {}});
    EXPECT_LT(quadsStoredAfterDraw(), kWindowOfQuads);

    hud.players.clear();
    social::Entry many{7, "many", false, {}};
    for (int j = 0; j < 300000; ++j) many.stats.push_back({"column" + std::to_string(j), std::to_string(j)});
    hud.players.push_back(many);
    gl.begin2D();
    EXPECT_LT(quadsStoredAfterDraw(), kWindowOfQuads);
    // The list is held to 1000 columns; the last of them still shows its
    // value at the right edge.
    EXPECT_GT(gl.litPixels(kWidth - 64, 80, 64, 18, 600), 10);
}

TEST_F(HudDrawing, TheMenuGivesBackTheOpacityItFound) {
    // An overlay drawn inside another's fade: the menu fades on its own and
    // leaves the outer opacity as it found it.
    hud.menuOpen = true;
    mazeHud::alphaScale = 0.5;
    hud.draw(kWidth, kHeight, 1, "me");
    EXPECT_GT(hud.menuAnim, 0);
    EXPECT_EQ(mazeHud::alphaScale, 0.5);
    mazeHud::alphaScale = 1;
}

// The tails of the chat button's balloon and of a chat bubble are the
// colour of what they hang from, whatever was drawn before them.
TEST_F(HudDrawing, TailsAreTheColourOfTheirBalloons) {
    glColor4d(1, 0, 0, 1);
    hud.draw(kWidth, kHeight, 1, "me");
    const social::Hud::Box& button = social::layout::kChatButton;
    EXPECT_EQ(gl.pixel(button.x + 12, button.y + 24), gl.pixel(button.x + 20, button.y + 11));

    gl.begin2D();
    glColor4d(1, 0, 0, 1);
    {
        const mazeHud::Layer2D layer(kWidth, kHeight);
        hud.drawBubbles(layer.batch(), {{"hi", 10}}, 200, 300, 1);
    }
    EXPECT_EQ(gl.pixel(200, 297), gl.pixel(187, 291)) << "the tail below the panel";
    EXPECT_NE(gl.pixel(200, 297), gl.pixel(200, 310));
}

TEST(GlyphBatchStorage, AHugeTextIsGivenBackOnceRecentDrawsNeedLess) {
    GlWindow gl;
    ASSERT_TRUE(gl.ok()) << SDL_GetError();
    gl.begin2D();
    const mazeHud::font::Atlas& atlas = mazeHud::font::atlas(false, 12);
    mazeHud::GlyphBatch batch;
    const auto queue = [&](const std::string& text) {
        batch.add(atlas.texture, {1, 1, 1, 1}, [&](auto&& add) {
            mazeHud::font::layoutGlyphs(atlas, 0, 20, text, add);
        });
        batch.draw();
    };
    queue(std::string(200000, 'x'));
    EXPECT_GE(batch.storedQuads(), 200000u);
    // A steady 10,000 quads a draw keeps its storage; the huge text's goes.
    for (int i = 0; i < 4 * mazeHud::GlyphBatch::kDrawsRemembered; ++i) queue(std::string(10000, 'x'));
    EXPECT_GE(batch.storedQuads(), 10000u);
    EXPECT_LE(batch.storedQuads(), 20000u);
    for (int i = 0; i < 4 * mazeHud::GlyphBatch::kDrawsRemembered; ++i) queue("small");
    EXPECT_LE(batch.storedQuads(), mazeHud::GlyphBatch::kAlwaysKeptQuads);
}

}  // namespace

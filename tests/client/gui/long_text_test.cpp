// What drawing a label does with a long text: it keeps, and holds while
// breaking it, little more than the text however many lines it makes, and
// breaks a text too long for one frame over several.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "client/draw/pen.h"
#include "client/gui/gui.h"
#include "tests/gui/gui_tree.h"
#include "tests/support/counted_heap.h"
#include "tests/support/gl_window.h"

namespace {

using zan::test::itemOf;
using zan::test::node;

TEST(LongText, ALabelOfManyLinesKeepsLittleMoreThanItsText) {
    GlWindow gl{256, 128};
    ASSERT_TRUE(gl.ok()) << SDL_GetError();
    guiclient::penFor(false, 14);  // the atlas is baked before counting
    std::string shortLines;
    for (int i = 0; i < 700000; ++i) shortLines += "ab\n";
    struct Case {
        const char* what;
        std::string text;
        bool wrapped;
    };
    const Case cases[] = {
        {"short lines", shortLines, false},
        {"one word cut into many lines", std::string(2000000, 'a'), true},
        {"a word moved whole behind a short one", "a " + std::string(2000000, 'a'), true},
    };
    const guiclient::ShownArea window{{0, 256}, {0, 128}};
    for (const Case& c : cases) {
        guiclient::Gui gui;
        const auto label = node("TextLabel", "L", nullptr,
                                {{"BackgroundTransparency", 1.0}, {"Text", c.text},
                                 {"TextColor3", zan::Color3{1, 1, 1}}, {"TextWrapped", c.wrapped}});
        const auto item = itemOf(label, 0, 0, 256, 128);
        gl.begin2D();
        const std::size_t before = zantest::heapLiveBytes();
        zantest::resetHeapPeak();
        {
            guiclient::PaintBatch batch;
            gui.drawItem(batch, item, nullptr, window);
            batch.draw();
        }
        // The label's own copy of its text (to see when it changes), and a
        // few kilobytes besides.
        EXPECT_LT(zantest::heapLiveBytes() - before, c.text.size() + c.text.size() / 8) << c.what;
        EXPECT_LT(zantest::heapPeakBytes() - before, 2 * c.text.size()) << c.what;
        // Shown in its first frame.
        EXPECT_GT(gl.litPixels(0, 0, 256, 128, 300), 50) << c.what;
    }
}

// A text of 9 MB of short lines is more than one frame breaks: until its
// lines are counted a block placed by their count shows nothing and one at
// the top shows its first lines, which stay where they are.
TEST(LongText, ATextTooLongForOneFrameIsBrokenOverSeveral) {
    GlWindow gl{256, 128};
    ASSERT_TRUE(gl.ok()) << SDL_GetError();
    std::string text;
    while (text.size() < (std::size_t(9) << 20)) text += "ab\n";
    const guiclient::ShownArea window{{0, 256}, {0, 128}};
    for (const char* alignment : {"Center", "Top"}) {
        guiclient::Gui gui;
        const auto label = node("TextLabel", "L", nullptr,
                                {{"BackgroundTransparency", 1.0}, {"Text", text},
                                 {"TextColor3", zan::Color3{1, 1, 1}}, {"TextYAlignment", std::string(alignment)}});
        const auto item = itemOf(label, 0, 0, 256, 128);
        const auto frame = [&] {
            gl.begin2D();
            guiclient::PaintBatch batch;
            gui.drawItem(batch, item, nullptr, window);
            batch.draw();
            return gl.region(0, 0, 256, 128);
        };
        const auto first = frame();
        const int firstLit = gl.litPixels(0, 0, 256, 128, 300);
        std::vector<std::array<int, 3>> last;
        for (int frames = 1; frames < 10; ++frames) last = frame();
        EXPECT_GT(gl.litPixels(0, 0, 256, 128, 300), 50) << alignment;
        if (std::string(alignment) == "Top") {
            EXPECT_GT(firstLit, 50);
            EXPECT_EQ(last, first);
        } else {
            EXPECT_EQ(firstLit, 0);
        }
    }
}

// A frame that counts its glyphs before it draws them breaks a long text
// by one share, as a frame that only draws it does: a centred text of a
// little over two shares shows first in the same frame either way.
TEST(LongText, AFrameThatCountsItsGlyphsBreaksByOneShare) {
    GlWindow gl{256, 128};
    ASSERT_TRUE(gl.ok()) << SDL_GetError();
    std::string text;
    while (text.size() < (std::size_t(17) << 20)) text += "ab\n";
    const guiclient::ShownArea window{{0, 256}, {0, 128}};
    const auto framesUntilShown = [&](const std::function<void(guiclient::Gui&)>& drawFrame) {
        guiclient::Gui gui;
        gui.playerGui = zan::Instance::create("PlayerGui", "");
        const auto label =
            node("TextLabel", "L", nullptr,
                 {{"BackgroundTransparency", 1.0}, {"Text", text}, {"TextColor3", zan::Color3{1, 1, 1}}});
        gui.items.push_back(itemOf(label, 0, 0, 256, 128));
        for (int frames = 1; frames <= 10; ++frames) {
            gl.begin2D();
            drawFrame(gui);
            if (gl.litPixels(0, 0, 256, 128, 300) > 50) return frames;
        }
        return 0;
    };
    const int drawnOnly = framesUntilShown([&](guiclient::Gui& gui) {
        guiclient::PaintBatch batch;
        gui.drawItem(batch, gui.items.back(), nullptr, window);
        batch.draw();
    });
    const int counted = framesUntilShown([&](guiclient::Gui& gui) { gui.drawScreen(256, 128, 0); });
    EXPECT_GT(drawnOnly, 2);
    EXPECT_EQ(counted, drawnOnly);
}

}  // namespace

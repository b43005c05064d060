// What drawing a label keeps of a long text, and holds while breaking it:
// little more than the text, however many lines it makes.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "client/draw/pen.h"
#include "client/gui/gui.h"
#include "tests/gui/gui_tree.h"
#include "tests/support/counted_heap.h"
#include "tests/support/gl_window.h"

namespace {

using zan::test::itemOf;
using zan::test::node;

TEST(TextMemory, ALabelOfManyLinesKeepsLittleMoreThanItsText) {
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

}  // namespace

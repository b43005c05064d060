// The line index of a long text with a fake pen: lines found again from its
// sparse starts are those of breaking the whole text, and its pass goes on
// by about the bytes it is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "client/gui/line_index.h"
#include "client/gui/wrap_text.h"
#include "tests/client/gui/fake_pen.h"

namespace {

using guiclient::LineIndex;
using guiclient::LinePiece;
using guiclient::Pen;

// Texts of some tens of kilobytes, so that many line starts are noted, of
// words, runs of spaces, long words, paragraphs and two-byte characters.
TEST(LineIndex, LinesFoundFromAnyStartAreThoseOfTheWholeText) {
    const auto atlas = fakeAtlas({{'?', 3}, {'A', 7}, {'B', 11}, {0xE9, 13}});
    const Pen pen{&atlas, 1};
    const std::string pieces[] = {"A", "B", " ", "  ", "\n", "\xC3\xA9", "\xC3", std::string(40, 'B')};
    std::mt19937 random(5);
    for (int round = 0; round < 6; ++round) {
        std::string text;
        while (text.size() < 30000) text += pieces[random() % std::size(pieces)];
        const bool wrap = round != 0;
        const double maxWidth = 20 + random() % 200;
        const std::vector<std::string> whole = guiclient::wrapText(text, pen, maxWidth, wrap);
        LineIndex index;
        index.reset(text, pen, maxWidth, wrap);
        while (!index.complete()) index.advance(1000);
        ASSERT_EQ(index.count(), whole.size()) << "round " << round;
        for (std::size_t first = 0; first < whole.size(); first += 1 + random() % 40) {
            const std::size_t end = std::min(whole.size(), first + 1 + random() % 3);
            const std::vector<LinePiece> found = index.lines(first, end);
            ASSERT_EQ(found.size(), end - first);
            for (std::size_t i = first; i < end; ++i) {
                const LinePiece& line = found[i - first];
                ASSERT_EQ(text.substr(line.start, line.end - line.start), whole[i])
                    << "round " << round << ", line " << i;
            }
        }
    }
}

// A text of a million empty lines is counted a step at a time: a step
// passes the bytes it was given and at most a few kilobytes more.
TEST(LineIndex, APassStepBreaksNoMoreThanItsBytes) {
    const auto atlas = fakeAtlas();
    const std::string text(1000000, '\n');
    for (const bool wrap : {false, true}) {
        LineIndex index;
        index.reset(text, Pen{&atlas, 1}, 50, wrap);
        EXPECT_EQ(index.count(), 0u);
        index.advance(10000);
        EXPECT_GE(index.count(), 10000u);
        EXPECT_LE(index.count(), 10000u + 8192);
        EXPECT_FALSE(index.complete());
        while (!index.complete()) index.advance(300000);
        EXPECT_EQ(index.count(), text.size() + 1);
    }
}

}  // namespace

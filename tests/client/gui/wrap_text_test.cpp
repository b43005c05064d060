// Wrapping a label's text into lines with a fake pen: greedy cuts at spaces,
// the line limit, cuts inside two-byte characters, and the text meter that
// measures any piece as it measures on its own.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "client/gui/text_meter.h"
#include "client/gui/wrap_text.h"
#include "tests/client/gui/fake_pen.h"

namespace {

using guiclient::Pen;
using guiclient::wrapText;
using Lines = std::vector<std::string>;

const mazeHud::font::Atlas kTens = fakeAtlas();

TEST(WrapText, ParagraphsWithoutWrapping) {
    const Pen pen{&kTens, 1};
    EXPECT_EQ(wrapText("", pen, 5, false), Lines{""});
    EXPECT_EQ(wrapText("one\ntwo", pen, 5, false), (Lines{"one", "two"}));
    EXPECT_EQ(wrapText("end\n", pen, 5, false), (Lines{"end", ""}));
    EXPECT_EQ(wrapText("a very long line", pen, 5, false), Lines{"a very long line"});
}

// Every byte is 10 pixels wide, so maxWidth 50 holds 5 bytes.
TEST(WrapText, GreedyWrappingAtSpaces) {
    const Pen pen{&kTens, 1};
    struct Case {
        std::string text;
        Lines lines;
    };
    const std::vector<Case> cases = {
        {"ab cd", {"ab cd"}},                   // fits side by side
        {"abc def", {"abc", "def"}},            // the space at the break is lost
        {"a  b", {"a  b"}},                     // runs of spaces stay inside a line
        {"   ab", {"ab"}},                      // spaces at a paragraph's start go
        {"ab   ", {"ab   "}},                   // spaces at the end of a line that fits stay
        {"abcdefghijkl", {"abcde", "fghij", "kl"}},  // a word at the start is cut
        {"ab abcdefghijkl x", {"ab", "abcdefghijkl", "x"}},  // but not after another word
        {"abc\ndef gh", {"abc", "def", "gh"}},
        {"", {""}},
        {"x\n", {"x", ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(wrapText(c.text, pen, 50, true), c.lines) << c.text;
}

TEST(WrapText, ALineLimitStopsOnceTheLinesCannotFit) {
    const Pen pen{&kTens, 1};
    const std::string text = "abc def\nghijklmnopqrstuvwxyz ab";
    const Lines all = wrapText(text, pen, 50, true);
    ASSERT_EQ(all.size(), 7u);
    for (std::size_t limit = 0; limit < all.size(); ++limit)
        EXPECT_EQ(wrapText(text, pen, 50, true, limit), Lines(all.begin(), all.begin() + limit + 1)) << limit;
    EXPECT_EQ(wrapText(text, pen, 50, true, all.size()), all);
}

// A label wider than its text: every word joins the one line, which is
// never measured again prefix by prefix (200,000 words would take minutes).
TEST(WrapText, ManyWordsInAWideBoxStayOneLine) {
    const Pen pen{&kTens, 1};
    std::string text;
    for (int i = 0; i < 200000; ++i) text += "ab ";
    EXPECT_EQ(wrapText(text, pen, 1e9, true), Lines{text});
    const Lines limited = wrapText(text + "\nnext", pen, 1e9, true, 1);
    EXPECT_EQ(limited, (Lines{text, "next"}));
}

TEST(WrapText, CutsNeverLeaveAnEmptyLineAndOneByteStays) {
    const Pen pen{&kTens, 1};
    // Nothing of 2 bytes fits 5 pixels: one byte per line.
    EXPECT_EQ(wrapText("abc", pen, 5, true), (Lines{"a", "b", "c"}));
    EXPECT_EQ(wrapText("a", pen, 0, true), Lines{"a"});
}

TEST(WrapText, CutsCanSplitATwoByteCharacter) {
    // é is 30 wide, the lone halves show as "?" of 10.
    const auto atlas = fakeAtlas({{0xE9, 30}, {'?', 10}});
    const Pen pen{&atlas, 1};
    // "aé" is 40: a cut at 35 keeps "a" and the lead byte ("a?", 20).
    EXPECT_EQ(wrapText("a\xC3\xA9", pen, 35, true), (Lines{"a\xC3", "\xA9"}));
}

// The meter must give exactly what measuring each piece on its own gives,
// including pieces that start or end inside a two-byte character and runs
// of lead bytes that pair one way in the whole text and the other way in a
// piece.
TEST(TextMeter, EveryPieceMeasuresAsOnItsOwn) {
    const auto atlas = fakeAtlas({{'?', 3}, {'A', 7}, {'B', 11}, {0xE9, 13}, {'a', 5}});
    const Pen pen{&atlas, 1.5};
    const std::string bytes[] = {"a", "A", " ", "\xC1", "\xC3", "\xA9", "\xC0", "\xE2", "\x01", "\xDF"};
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 14);
        for (int i = 0; i < length; ++i) text += bytes[random() % std::size(bytes)];
        guiclient::TextMeter meter(text, pen);
        for (std::size_t start = 0; start <= text.size(); ++start)
            for (std::size_t end = start; end <= text.size(); ++end)
                ASSERT_DOUBLE_EQ(meter.width(start, end), pen.width(text.substr(start, end - start)))
                    << "piece " << start << ".." << end << " of a text of " << text.size() << " bytes";
    }
}

// Whether a piece fits a width, told without measuring past it, is what
// measuring the piece on its own tells, also at the piece's exact width.
TEST(TextMeter, APieceFitsAsItMeasuresOnItsOwn) {
    const auto atlas = fakeAtlas({{'?', 3}, {'A', 7}, {'B', 11}, {0xE9, 13}, {'a', 5}});
    const Pen pen{&atlas, 1.5};
    const std::string bytes[] = {"a", "A", " ", "\xC1", "\xC3", "\xA9", "\xC0", "\xDF"};
    std::mt19937 random(3);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 14);
        for (int i = 0; i < length; ++i) text += bytes[random() % std::size(bytes)];
        for (std::size_t start = 0; start <= text.size(); ++start)
            for (std::size_t end = start; end <= text.size(); ++end) {
                const double width = pen.width(text.substr(start, end - start));
                for (const double maxWidth : {width, width - 1, width + 1, double(random() % 60)}) {
                    guiclient::TextMeter meter(text, pen);
                    ASSERT_EQ(meter.fits(start, end, maxWidth), width <= maxWidth)
                        << "piece " << start << ".." << end << " within " << maxWidth;
                }
            }
    }
}

// Lines cut the way the wrapping rules say, checked against measuring
// every prefix again as the rules read.
TEST(WrapText, CutsMatchTheLongestFittingPrefix) {
    const auto atlas = fakeAtlas({{'?', 3}, {'A', 7}, {'B', 11}, {0xE9, 13}});
    const Pen pen{&atlas, 1};
    const std::string bytes[] = {"A", "B", "\xC1", "\xC3\xA9", "\xC3", "\xC2"};
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int length = 1 + static_cast<int>(random() % 20);
        for (int i = 0; i < length; ++i) text += bytes[random() % std::size(bytes)];
        const double maxWidth = 5 + random() % 40;
        Lines expected;
        std::string line = text;
        while (line.size() >= 2 && pen.width(line) > maxWidth) {
            std::size_t cut = 1;
            for (std::size_t n = line.size() - 1; n >= 2; --n)
                if (pen.width(line.substr(0, n)) <= maxWidth) {
                    cut = n;
                    break;
                }
            expected.push_back(line.substr(0, cut));
            line.erase(0, cut);
        }
        expected.push_back(line);
        ASSERT_EQ(wrapText(text, pen, maxWidth, true), expected) << "width " << maxWidth;
    }
}

}  // namespace

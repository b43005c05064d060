// Line breaking of chat lines and bubbles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/draw/primitives.h"
#include "client/hud/wrap_chat.h"
#include "tests/support/gl_window.h"

namespace {

using social::wrapChat;

std::vector<std::string> lines(std::string_view text, int width, social::TextStyle style = social::TextStyle::Large) {
    std::vector<std::string> out;
    for (std::string_view line : wrapChat(text, width, style)) out.emplace_back(line);
    return out;
}

int width(std::string_view text, social::TextStyle style = social::TextStyle::Large) {
    return static_cast<int>(mazeHud::textWidth(text, social::styleSize(style)));
}

class WrapChat : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gl.ok()) << SDL_GetError(); }
    GlWindow gl;
};

TEST_F(WrapChat, BreaksAtTheLastSpaceThatFits) {
    // Room for "ab " but not "ab c": the space belongs to neither line.
    const int room = width("ab ") + 1;
    ASSERT_LT(room, width("ab c"));
    EXPECT_EQ(lines("ab cd", room), (std::vector<std::string>{"ab", "cd"}));
    EXPECT_EQ(lines("ab cd ef", width("ab cd ") + 1), (std::vector<std::string>{"ab cd", "ef"}));
    // A word that fits without the space after it still breaks at the space before it.
    EXPECT_EQ(lines("ab cd ef", width("ab cd") + 1).front(), "ab");
    EXPECT_EQ(lines("ab cd", 10000), (std::vector<std::string>{"ab cd"}));
}

TEST_F(WrapChat, EdgeCases) {
    EXPECT_TRUE(lines("", 100).empty());
    // A word wider than the line is cut after its last fitting character.
    EXPECT_EQ(lines("abcdef", width("abc") + 1), (std::vector<std::string>{"abc", "def"}));
    // A character wider than the line still makes a line of its own.
    EXPECT_EQ(lines("WW", 1), (std::vector<std::string>{"W", "W"}));
    // Spaces after a break are dropped; only spaces left make no line.
    EXPECT_EQ(lines("ab    cd", width("ab ") + 1), (std::vector<std::string>{"ab", "cd"}));
    EXPECT_EQ(lines("abc      ", width("abc") + 1), (std::vector<std::string>{"abc"}));
    // A leading space stays and is no break point.
    EXPECT_EQ(lines(" abcd", width(" ab") + 1), (std::vector<std::string>{" ab", "cd"}));
    // Two-byte characters are never split.
    const std::string e = "\xC3\xA9";
    const std::vector<std::string> wrapped = lines(e + e + e + e, width(e + e) + 1);
    EXPECT_EQ(wrapped, (std::vector<std::string>{e + e, e + e}));
}

TEST_F(WrapChat, AHugeTextShowsTwentyLinesAndSaysItWasCut) {
    const std::string huge(2'000'000, 'x');
    bool cut = false;
    const auto shown = wrapChat(huge, 280, social::TextStyle::Large, &cut);
    EXPECT_EQ(shown.size(), social::kMaxWrappedLines);
    EXPECT_TRUE(cut);
    for (std::string_view line : shown) EXPECT_LE(width(line), 280);

    const std::string spaced = "a" + std::string(1'000'000, ' ') + "b";
    const std::vector<std::string> two = lines(spaced, 40);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].front(), 'a');
    EXPECT_EQ(two[1], "b");
    wrapChat("short words fit", 280, social::TextStyle::Large, &cut);
    EXPECT_FALSE(cut);
}

}  // namespace

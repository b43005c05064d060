// ASCII case folding and the atoi- and "%d"-style number readers.
#include "core/ascii_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

TEST(AsciiText, FoldsOnlyAsciiLetters) {
    EXPECT_EQ(zan::asciiLower("Content-LENGTH: 5"), "content-length: 5");
    EXPECT_EQ(zan::asciiLower("\xC3\x89T\xC9"), "\xC3\x89t\xC9");  // bytes past ASCII stay
    EXPECT_EQ(zan::asciiLower(""), "");
    // '@' (0x40) and '[' (0x5B) are the neighbours of 'A' and 'Z', so a range check off by one at
    // either end would change them and fail here.
    EXPECT_EQ(zan::asciiLower('@'), '@');
    EXPECT_EQ(zan::asciiLower('['), '[');
}

TEST(AsciiText, ComparesIgnoringCaseOfAsciiLettersOnly) {
    EXPECT_TRUE(zan::equalsIgnoringAsciiCase("Content-Type", "content-type"));
    EXPECT_TRUE(zan::equalsIgnoringAsciiCase("", ""));
    EXPECT_FALSE(zan::equalsIgnoringAsciiCase("Content-Type", "Content-Typ"));
    EXPECT_FALSE(zan::equalsIgnoringAsciiCase("\xC9", "\xE9"));  // Latin-1 letters are not folded
    // '@' (0x40) and '`' (0x60) differ only in bit 0x20, just as 'A' and 'a' do. A comparison that
    // ignores that bit without first checking for a letter would call them equal.
    EXPECT_FALSE(zan::equalsIgnoringAsciiCase("@", "`"));
}

TEST(LeadingInt, ReadsLikeAtoi) {
    const std::pair<const char*, int> cases[] = {{"8080", 8080},   {" \t42x", 42},          {"-7", -7}, {"+3", 3},
                                                 {"abc", 0},       {"", 0},                 {"- 1", 0},
                                                 {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1}};
    for (const auto& [text, value] : cases) EXPECT_EQ(zan::leadingInt(text), value) << text;
    // The second argument is the offset to start at: 5 skips "host:" and lands on the 7. The next
    // case starts exactly at the end of the text, where there are no digits left.
    EXPECT_EQ(zan::leadingInt("host:7400", 5), 7400);
    EXPECT_EQ(zan::leadingInt("host:", 5), 0);
    EXPECT_EQ(zan::leadingInt("host", 9), 0);  // past the end
}

TEST(ReadLeadingInt, TakesTheNumberAndLeavesTheRest) {
    std::string_view text = " -12.5";
    EXPECT_EQ(zan::readLeadingInt(text), -12);
    EXPECT_EQ(text, ".5");
    // One above the int maximum: the value clamps, yet every digit is still consumed, so only "rc"
    // remains.
    text = "2147483648rc";
    EXPECT_EQ(zan::readLeadingInt(text), 2147483647);
    EXPECT_EQ(text, "rc");

    // Without digits nothing is taken, signs and white space included.
    for (const char* noDigits : {"", "x1", " +", "-", "+ 1", "\n"}) {
        SCOPED_TRACE(noDigits);
        text = noDigits;
        EXPECT_EQ(zan::readLeadingInt(text), std::nullopt);
        EXPECT_EQ(text, noDigits);
    }
}

}  // namespace

// Text decoded from UTF-8 into the font atlas's code points, with '?' for
// what the atlas does not hold and for broken sequences.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/draw/font.h"

namespace {

TEST(FontDecode, Utf8ToAtlasCodePoints) {
    struct Case {
        std::string bytes;
        std::vector<int> codePoints;
    };
    const std::vector<Case> cases{
        {"", {}},
        {"Hi 1", {72, 105, 32, 49}},
        {"\x41\xC3\xA9", {65, 233}},             // Latin-1 letter kept
        {"\xE2\x82\xAC", {63, 63, 63}},          // beyond U+00FF: one '?' per byte
        {"\xF0\x9F\x98\x80", {63, 63, 63, 63}},  // four-byte character
        {"\xC3", {63}},                          // lead byte at the end
        {"\xC2\x80", {128}},
        {"\xC1\x81", {65}},                      // overlong form accepted
        {"\xC0\x80", {63}},                      // code 0 is below 32
        {"\x09", {63}},
        {"a\nb", {97, 63, 98}},
        {"\x7F", {127}},
        {"\xC3\x41", {193}},                     // second byte consumed whatever it is
        {"\x80\xBF", {63, 63}},                  // stray continuation bytes
        {"\xC3\xBF", {255}},
        {"\xC4\x80", {63}},                      // U+0100
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(mazeHud::font::decode(c.bytes), c.codePoints);
    }
}

}  // namespace

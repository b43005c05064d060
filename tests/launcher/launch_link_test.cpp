// The launch link: normalising it, its query and percent decoding, the
// characters allowed into a shell command, and its loggable form without the ticket.
#include "launcher/launch_link.h"

#include <gtest/gtest.h>

namespace {

struct NormalizeCase {
    const char* link;
    const char* normalized;
};

void PrintTo(const NormalizeCase& c, std::ostream* os) {
    *os << testing::PrintToString(std::string(c.link));
}

class NormalizeLaunchUrl : public testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeLaunchUrl, GivesTheExpectedLink) {
    EXPECT_EQ(normalizeLaunchUrl(GetParam().link), GetParam().normalized);
}

INSTANTIATE_TEST_SUITE_P(
    Links, NormalizeLaunchUrl,
    testing::Values(
        NormalizeCase{"zandrel-player://play?ticket=t", "zandrel-player://play?ticket=t"},
        // Quotes and spaces around the link go; a tab is no space.
        NormalizeCase{" \"zandrel-player://play?ticket=t\" ", "zandrel-player://play?ticket=t"},
        NormalizeCase{"\tzandrel-player://play?ticket=t", "\tzandrel-player://play?ticket=t"},
        // Only the scheme is folded to lower case.
        NormalizeCase{"ZANDREL-Player://play?Ticket=T", "zandrel-player://play?Ticket=T"},
        NormalizeCase{"zandrel-player://PLAY?ticket=t", "zandrel-player://PLAY?ticket=t"},
        NormalizeCase{"ZANDREL-PLAYER:/", "ZANDREL-PLAYER:/"},
        // The fragment is cut off; one slash before the query is dropped.
        NormalizeCase{"zandrel-player://play?ticket=t#top", "zandrel-player://play?ticket=t"},
        NormalizeCase{"zandrel-player://play/?ticket=t", "zandrel-player://play?ticket=t"},
        NormalizeCase{"zandrel-player://play//?a=b", "zandrel-player://play/?a=b"},
        NormalizeCase{"/?x", "?x"},
        NormalizeCase{"?x", "?x"},
        NormalizeCase{"\" \"", ""}));

TEST(ParseQuery, DecodesKeysAndValues) {
    const auto query = parseQuery("zandrel-player://play?ticket=a%2Fb&host=one+two&k%65y=v&&novalue&=empty&x=1=2");
    const std::map<std::string, std::string> expected{
        {"ticket", "a/b"}, {"host", "one two"}, {"key", "v"}, {"", "empty"}, {"x", "1=2"}};
    EXPECT_EQ(query, expected);
}

TEST(ParseQuery, RepeatedKeyKeepsItsLastValue) {
    EXPECT_EQ(parseQuery("x?port=1&port=2&port=3").at("port"), "3");
}

TEST(ParseQuery, WithoutQuestionMarkIsEmpty) {
    EXPECT_TRUE(parseQuery("").empty());
    EXPECT_TRUE(parseQuery("zandrel-player://play").empty());
}

struct DecodeCase {
    const char* encoded;
    std::string decoded;
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.encoded;
}

class PercentDecoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(PercentDecoding, ReadsLikeStrtolInBase16) {
    EXPECT_EQ(parseQuery(std::string("?v=") + GetParam().encoded).at("v"), GetParam().decoded);
}

INSTANTIATE_TEST_SUITE_P(
    Values, PercentDecoding,
    testing::Values(DecodeCase{"%2f%2F", "//"}, DecodeCase{"%41b", "Ab"}, DecodeCase{"%20", " "},
                    // Not hex: a zero byte; one hex digit then a stop: that digit.
                    DecodeCase{"%zz", std::string(1, '\0')}, DecodeCase{"%4z", "\x04"},
                    // Leading white space and a sign are read as strtol reads them.
                    DecodeCase{"% a", "\n"}, DecodeCase{"%-1", "\xff"},
                    // A '%' with fewer than two characters after it stays.
                    DecodeCase{"ab%4", "ab%4"}, DecodeCase{"ab%", "ab%"}, DecodeCase{"%%41", std::string("\0" "1", 2)}));

TEST(ShellSafe, AcceptsOnlyTheSafeCharacters) {
    EXPECT_TRUE(shellSafe(""));
    EXPECT_TRUE(shellSafe("https://api.example.test:8443/v1/base_path-2"));
    for (const std::string& unsafe : std::vector<std::string>{" ", "+", "%", "a b", "\"", "'", ";", "&", "|", "$x", "`", "\\", "\n",
                                     std::string(1, '\0'), "\xc3\xa9", "a?b", "a=b"})
        EXPECT_FALSE(shellSafe(unsafe)) << unsafe;
}

TEST(LoggableLink, NeverHoldsTheTicket) {
    const std::pair<const char*, const char*> cases[] = {
        {"zandrel-player://play?ticket=S3cret&host=h", "zandrel-player://play"},
        {"zandrel-player://play&ticket=S3cret&host=h", "zandrel-player://play&"},
        {"zandrel-player://play&TICKET=S3cret?host=h", "zandrel-player://play&"},
        {"zandrel-player://play/Ticket=S3cret", "zandrel-player://play/"},
        {"zandrel-player://play?host=h&ticket=S3cret", "zandrel-player://play"},
        {"zandrel-player://play", "zandrel-player://play"},
        {"ticket=S3cret", ""},
        {"", ""},
    };
    for (const auto& [link, logged] : cases) EXPECT_EQ(loggableLink(link), logged) << link;
}

}  // namespace

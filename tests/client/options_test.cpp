// The client's command line: the defaults, every option with its value, a
// value missing at the end, the API address's trailing slashes, unknown
// arguments, and numbers read as the C library reads them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/options.h"

namespace {

// The program name goes in first, as in a real argv. It is inserted before the pointers are taken,
// because the insertion moves the strings and would leave earlier pointers dangling. The closing
// null follows the C convention and is not counted in the size passed on.
Options parse(std::vector<std::string> args) {
    args.insert(args.begin(), "zanplayer");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return parseArgs(static_cast<int>(args.size()), argv.data());
}

TEST(ClientOptions, DefaultsWithoutArguments) {
    const Options o = parse({});
    EXPECT_EQ(o.ticket, "");
    EXPECT_EQ(o.host, "127.0.0.1");
    EXPECT_EQ(o.job, "");
    EXPECT_EQ(o.screenshot, "");
    EXPECT_EQ(o.api, builtInApiBase());
    EXPECT_FALSE(o.api.empty());
    EXPECT_NE(o.api.back(), '/');
    EXPECT_EQ(o.port, 7400);
    EXPECT_EQ(o.seconds, 0);
    EXPECT_EQ(o.framesAfterLoading, 0);
    EXPECT_FALSE(o.demo);
    // Not 0, which a given "--menu 0" yields, so the default stays distinct from it.
    EXPECT_EQ(o.menu, -1);
    EXPECT_EQ(o.zoom, -1);
}

TEST(ClientOptions, EveryOptionTakesItsValue) {
    const Options o = parse({"--ticket", "t-1", "--host", "play.test", "--port", "7501", "--job", "j-9", "--api",
                             "http://api.test/base", "--seconds", "2.5", "--screenshot", "/tmp/s.ppm", "--demo",
                             "--menu", "2", "--zoom", "0.5", "--frames-after-loading", "12"});
    EXPECT_EQ(o.ticket, "t-1");
    EXPECT_EQ(o.host, "play.test");
    EXPECT_EQ(o.port, 7501);
    EXPECT_EQ(o.job, "j-9");
    EXPECT_EQ(o.api, "http://api.test/base");
    EXPECT_EQ(o.seconds, 2.5);
    EXPECT_EQ(o.screenshot, "/tmp/s.ppm");
    EXPECT_TRUE(o.demo);
    EXPECT_EQ(o.menu, 2);
    EXPECT_EQ(o.zoom, 0.5);
    EXPECT_EQ(o.framesAfterLoading, 12);
}

TEST(ClientOptions, OptionAsLastArgumentGetsAnEmptyValueExceptApi) {
    // A missing value is read as empty text, which as a number is 0, so the default of 7400 is
    // lost. The API address keeps what it had instead: the built-in one, or the one given earlier.
    EXPECT_EQ(parse({"--port"}).port, 0);
    EXPECT_EQ(parse({"--ticket", "x", "--ticket"}).ticket, "");
    EXPECT_EQ(parse({"--seconds"}).seconds, 0);
    EXPECT_EQ(parse({"--api"}).api, builtInApiBase());
    EXPECT_EQ(parse({"--api", "http://a.test", "--api"}).api, "http://a.test");
}

TEST(ClientOptions, TrailingSlashesAreRemovedFromApi) {
    EXPECT_EQ(parse({"--api", "https://a.test/v1///"}).api, "https://a.test/v1");
    // Nothing but slashes leaves an empty address, not the built-in one.
    EXPECT_EQ(parse({"--api", "/"}).api, "");
}

TEST(ClientOptions, UnknownArgumentsAreSkippedAndFlagsConsumeNothing) {
    // Names are case-sensitive, so "--Port" and its 9 are both skipped. Had "--demo" taken a
    // value, it would have swallowed "--seconds".
    const Options o = parse({"zandrel-player://x", "--demo", "--seconds", "5", "--Port", "9", "-p"});
    EXPECT_TRUE(o.demo);
    EXPECT_EQ(o.seconds, 5);
    EXPECT_EQ(o.port, 7400);
}

TEST(ClientOptions, NumbersAreReadLikeTheCLibraryReadsThem) {
    struct Case {
        std::string text;
        int port;
    };
    // Reading stops at the first character that fits no number, and values beyond an int go to its
    // nearest limit. With a 64-bit long, 99999999999999 still parses, and plain truncation to 32
    // bits would give 276447231.
    for (const Case& c : std::vector<Case>{{"abc", 0}, {"80x", 80}, {" 12", 12}, {"-5", -5},
                                           {"99999999999999", 2147483647}, {"-99999999999999", -2147483648}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse({"--port", c.text}).port, c.port);
    }
    EXPECT_EQ(parse({"--zoom", "3e1"}).zoom, 30);
    EXPECT_EQ(parse({"--menu", "1", "--menu", "0"}).menu, 0);  // the later one wins
}

}  // namespace

// The JSON reader (values, strtod's number syntax, escapes, every error with
// its offset, the nesting limit), the writer (canonical numbers that read back
// exactly, escapes, key order), the shape accessors, and both under a locale
// whose decimal point is a comma.
#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/json.h"

namespace {

using zan::Json;

// The message parse throws for the text, or "" when it parses.
std::string parseError(const std::string& text) {
    // Only runtime_error is turned into text. Any other exception leaves this function and fails
    // the calling test, so a wrong exception type cannot pass as a message.
    try {
        Json::parse(text);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

locale_t cLocale() {
    // Made on the first call and kept for the whole run, since several helpers share it. Callers
    // must not free it.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

// Comparing bits tells 0 from -0, which == does not. It would also tell NaNs with different
// payloads apart, so tests check NaN with isnan instead.
std::uint64_t bits(double d) {
    return std::bit_cast<std::uint64_t>(d);
}

// ---- reader ----

struct TextCase {
    // A std::string and not a C string, because some cases contain a zero byte and are built with
    // an explicit length.
    std::string text;
    // What this means depends on the test: the text dump writes, the decoded string or the error
    // message.
    std::string expected;
};

TEST(JsonParse, ReadsValuesOfEveryKind) {
    const std::vector<TextCase> cases = {
        {"42", "42"},
        {" \t\r\n42\n ", "42"},
        {"\"abc\"", "\"abc\""},
        {"true", "true"},
        {"false", "false"},
        {"null", "null"},
        {"[]", "[]"},
        {"[ ]", "[]"},
        {"{}", "{}"},
        {"{ }", "{}"},
        {"[1,true,null,\"x\",[],{}]", "[1,true,null,\"x\",[],{}]"},
        {" [ 1 , [ 2 , [ 3 ] ] ] ", "[1,[2,[3]]]"},
        {"{ \"a\" : { \"b\" : [ false ] } }", "{\"a\":{\"b\":[false]}}"},
        // The last of repeated names wins; members come out in key order.
        {"{\"a\":1,\"a\":2}", "{\"a\":2}"},
        {"{\"b\":1,\"a\":2}", "{\"a\":2,\"b\":1}"},
        {"{\"b\":1,\"a\":2,\"b\":3}", "{\"a\":2,\"b\":3}"},
        // Literals are prefixes: what follows them is the caller's to check.
        {"[true,false,null]", "[true,false,null]"},
    };
    // Compared through the writer, so one table serves every kind of value. Whitespace and the
    // order of members in the input therefore vanish from the expected text.
    for (const auto& c : cases) EXPECT_EQ(Json::parse(c.text).dump(), c.expected) << c.text;
}

TEST(JsonParse, ReadsNumbersWithStrtodSyntax) {
    const double inf = std::numeric_limits<double>::infinity();
    struct NumberCase {
        std::string text;
        double expected;
    };
    const std::vector<NumberCase> cases = {
        {"-inf", -inf}, {"Infinity", inf}, {"+1", 1},     {"007", 7},       {".5", 0.5},
        {"5.", 5},      {"0x10", 16},      {"-0X1f", -31}, {"1e999", inf},  {"-1e999", -inf},
        {"1e-999", 0},  {"\v1", 1},        {"\f-2", -2},  {"12.5e-1", 1.25}, {"-0.0", -0.0},
    };
    for (const auto& c : cases) {
        const Json v = Json::parse(c.text);
        // Needed before the value is read: num() gives 0 for other kinds, so a case such as
        // 1e-999, which expects 0, would pass even if no number had been read.
        ASSERT_TRUE(v.isNumber()) << c.text;
        // Bit equality makes the case -0.0 fail if the reader loses the sign.
        EXPECT_EQ(bits(v.num()), bits(c.expected)) << c.text;
    }
    // Kept apart from the table because NaN has many bit patterns, and neither its sign nor its
    // payload is promised here.
    for (const char* text : {"nan", "NaN", "-nan", "nan(123)"}) {
        const Json v = Json::parse(text);
        ASSERT_TRUE(v.isNumber()) << text;
        EXPECT_TRUE(std::isnan(v.num())) << text;
    }
}

// Every number text gives the double strtod gives in the C locale, and the
// reader stops where strtod stops.
void expectSameAsStrtod(const std::string& text) {
    // The text must not start with another JSON value, nor end in whitespace: strtod takes nothing
    // from "true" and stops before a trailing blank, but the reader accepts both.
    char* stop = nullptr;
    const double expected = strtod_l(text.c_str(), &stop, cLocale());
    const std::size_t used = static_cast<std::size_t>(stop - text.c_str());
    // Three outcomes, by how far strtod came. "-" uses 0 bytes and is a bad value at 0; "1e" uses
    // 1 byte and leaves trailing data at 1; "1E5" uses all 3 and must give the same double.
    if (used == 0) {
        EXPECT_EQ(parseError(text), "json: bad value at 0") << text;
    } else if (used < text.size()) {
        EXPECT_EQ(parseError(text), "json: trailing data at " + std::to_string(used)) << text;
    } else {
        const double got = Json::parse(text).num();
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(got)) << text;
        else
            EXPECT_EQ(bits(got), bits(expected)) << text;
    }
}

TEST(JsonParse, NumbersMatchStrtodOnEdgeTexts) {
    // Many of these sit on a rounding edge. 9007199254740993 is 2^53 + 1, halfway between two
    // doubles, and goes to the even 9007199254740992. 2.4e-324 lies just below half the smallest
    // subnormal and becomes 0, while 2.5e-324 lies above it and becomes that subnormal.
    const char* texts[] = {
        "0", "-0", "00.5e-1", "1.", "-.5", "+.5", ".", "-", "+", "1e", "1e+", "1e-", "1E5", "1.e5",
        "0x", "0xg", "-0x", "0x1p3", "0X1P-2", "0x.8", "0x1.8p1", "10x", "1x0",
        "4.9e-324", "2.4e-324", "2.5e-324", "1e-310", "2.2250738585072011e-308",
        "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308", "1e309",
        "123456789012345678901234567890", "0.1000000000000000055511151231257827",
        "9007199254740993", "9007199254740992.5", "-9223372036854775809", "9007199254740992",
        "9007199254740991e22", "9007199254740993e-22", "1e22", "1e23", "1e-22", "1e-23", "-0e999", "0e-999",
        "1234567890123456789", "12345678901234567890", "0.0000000000000000000001234", "1e99999999999999",
        "123.456e-5", "-7.25E+2", "0.1e1", "00000000000000000000000001.5",
        "inf", "INF", "infinity", "INFINITYx", "infin", "nanx", "nan(", "nan()", "NAN(abc_1)",
        "- 1", "--1", "-+1", "1.5.5", "1e5e5", "1,5", "\v\f7",
    };
    for (const char* text : texts) expectSameAsStrtod(text);
}

TEST(JsonParse, NumbersMatchStrtodOnRandomDoubles) {
    // The fixed seed gives the same sequence of random words on each run, so a failure can be
    // repeated.
    std::mt19937_64 rng(12345);
    const char* formats[] = {"%.17g", "%.15g", "%.3f", "%g", "%.20e", "%a"};
    for (int i = 0; i < 20000; ++i) {
        double d;
        // Random bit patterns spread over the whole range of exponents, very small and very large
        // ones alike. Patterns of infinity and NaN are drawn again.
        do d = std::bit_cast<double>(rng());
        while (!std::isfinite(d));
        // Odd rounds use a 53-bit integer scaled by 2^-60 to 2^19 instead, which gives everyday
        // magnitudes. With six formats, the even rounds get the first, third and fifth and the odd
        // rounds the others, so %.3f meets the full range and %a the scaled values.
        if (i % 2) d = std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 80) - 60);
        // Large enough for %.3f of the greatest double: a sign, 309 digits, the point, three
        // decimals and the final zero byte make 315.
        char text[400];
        std::snprintf(text, sizeof text, formats[i % std::size(formats)], d);
        expectSameAsStrtod(text);
    }
    // Plain decimals with 1 to 22 digits and exponents around the range where
    // a digit string and a power of ten are both exact doubles.
    for (int i = 0; i < 20000; ++i) {
        // Every third text is negative.
        std::string text = i % 3 ? "" : "-";
        const int digits = 1 + static_cast<int>(rng() % 22);
        const int point = static_cast<int>(rng() % (digits + 1));
        for (int k = 0; k < digits; ++k) {
            // A point drawn as 0 or as the number of digits is never written, so such texts are
            // plain integers. Leading zeros are not avoided, since strtod takes them too.
            if (k == point && k > 0) text += '.';
            text += static_cast<char>('0' + rng() % 10);
        }
        // Exponents from -30 to 30, on every other text.
        if (i % 2) text += "e" + std::to_string(static_cast<int>(rng() % 61) - 30);
        expectSameAsStrtod(text);
    }
}

TEST(JsonParse, ReadsStringsAndEscapes) {
    // Raw control characters and bytes that are not UTF-8 pass unchanged, and an unknown escape
    // such as \x gives the character itself. A surrogate pair is joined: D83D and DE00 give 10000
    // + F400 + 200 = 1F600 in hexadecimal, written as four bytes. A surrogate on its own is
    // written as three bytes.
    const std::vector<TextCase> cases = {
        {"\"a\nb\tc\"", "a\nb\tc"},
        {std::string("\"a\0b\"", 5), std::string("a\0b", 3)},
        {"\"\\x\\/\\\"\\\\\"", "x/\"\\"},
        {"\"\\b\\f\\n\\r\\t\"", "\b\f\n\r\t"},
        {"\"\xc3\xa9\xff\"", "\xc3\xa9\xff"},
        {"\"\\u0041\\u00e9\\u20AC\"", "A\xc3\xa9\xe2\x82\xac"},
        {"\"\\uD83D\\uDE00\"", "\xf0\x9f\x98\x80"},
        {"\"\\udbff\\udfff\"", "\xf4\x8f\xbf\xbf"},
        {"\"\\uDC00\"", "\xed\xb0\x80"},
        {"\"\\uDC00\\uDC00\"", "\xed\xb0\x80\xed\xb0\x80"},
        {"\"\\uD800\"", "\xed\xa0\x80"},
        {"\"\\uD800x\"", "\xed\xa0\x80x"},
        // A high surrogate before an escape that is no low surrogate stands
        // alone, and the second escape is read by itself.
        {"\"\\uD800\\u0041\"", "\xed\xa0\x80" "A"},
        {"\"\\uD800\\uE000\"", "\xed\xa0\x80\xee\x80\x80"},
        {"\"\\uD800\\uD83D\\uDE00\"", "\xed\xa0\x80\xf0\x9f\x98\x80"},
        {std::string("\"\\u0000\""), std::string(1, '\0')},
        // The four bytes after "u" always belong to the escape, whatever
        // strtoul made of them.
        {"\"\\u41\"x\"", "A"},
        {"\"\\u 41x\"", "A"},
        {"\"\\u0x41\"", "A"},
        {"\"\\u+041\"", "A"},
        {"\"\\u-001\"", "\xff\xbf\xbf\xbf"},
    };
    for (const auto& c : cases) {
        const Json v = Json::parse(c.text);
        // Without this a value of another kind would read as an empty string through str() and
        // give a misleading message.
        ASSERT_TRUE(v.isString()) << c.text;
        EXPECT_EQ(v.str(), c.expected) << c.text;
    }
}

// Strings are scanned for their closing quote and escapes several bytes at a
// time: a quote, an escape or the text's end at every place in a run.
TEST(JsonParse, FindsQuotesEscapesAndEndsAnywhereInARun) {
    // Lengths up to 20 pass both 8 and 16, so the end of the run falls before, on and after the
    // edge of a block of either width.
    for (std::size_t length = 0; length <= 20; ++length) {
        const std::string run(length, 'a');
        EXPECT_EQ(Json::parse("\"" + run + "\"").str(), run);
        // The offset is the end of the text. The opening quote adds one, so a run of 3 reports 4.
        EXPECT_EQ(parseError("\"" + run), "json: unterminated string at " + std::to_string(length + 1));
        EXPECT_EQ(Json::parse("{\"" + run + "\":1}").at(run).num(), 1) << length;
        // Includes the place after the last character, where the escape stands directly before the
        // closing quote.
        for (std::size_t at = 0; at <= length; ++at) {
            // The two parts together keep the run's length, and the different letter after the
            // escape shows a wrong cut that equal letters would hide.
            const std::string before = run.substr(0, at), after(length - at, 'b');
            EXPECT_EQ(Json::parse("\"" + before + "\\\"" + after + "\"").str(), before + "\"" + after);
            // Member names have to decode escapes just as values do. The two backslashes in the
            // text become one in the key.
            EXPECT_EQ(Json::parse("{\"" + before + "\\\\" + after + "\":1}").object().begin()->first,
                      before + "\\" + after);
        }
    }
}

TEST(JsonParse, ReportsEveryErrorWithItsOffset) {
    const std::vector<TextCase> cases = {
        {"", "json: unexpected end at 0"},
        {" \n\t ", "json: unexpected end at 4"},
        {"[", "json: unexpected end at 1"},
        {"{\"a\":", "json: unexpected end at 5"},
        {"\xef\xbb\xbf{}", "json: bad value at 0"},
        {"tru", "json: bad value at 0"},
        {"nul", "json: bad value at 0"},
        {"-", "json: bad value at 0"},
        {"[1,]", "json: bad value at 3"},
        {"[1,2,", "json: unexpected end at 5"},
        {"{\"a\":}", "json: bad value at 5"},
        {"[\n  x]", "json: bad value at 4"},
        {"1 2", "json: trailing data at 2"},
        {"truex", "json: trailing data at 4"},
        {"1e", "json: trailing data at 1"},
        {"\"a\" x", "json: trailing data at 4"},
        {"{}}", "json: trailing data at 2"},
        {"[1 2]", "json: expected , or ] at 3"},
        {"[1", "json: expected , or ] at 2"},
        {"[1}", "json: expected , or ] at 2"},
        {"{", "json: expected key at 1"},
        {"{\"a\":1,}", "json: expected key at 7"},
        {"{1:2}", "json: expected key at 1"},
        {"{\"a\":1,", "json: expected key at 7"},
        {"{\"a\"", "json: expected : at 4"},
        {"{\"a\" 1}", "json: expected : at 5"},
        {"{\"a\":1", "json: expected , or } at 6"},
        {"{\"a\":1]", "json: expected , or } at 6"},
        {"\"abc", "json: unterminated string at 4"},
        {"[\"abc]", "json: unterminated string at 6"},
        {"\"\\u41", "json: unterminated string at 7"},
        {"\"ab\\", "json: bad escape at 4"},
        {"\"\\uzzzz\"", "json: bad escape at 2"},
        {"\"\\u", "json: bad escape at 2"},
        {"\"\\u-\"", "json: bad escape at 2"},
        {"\"\\uD800\\uzzzz\"", "json: bad escape at 8"},
        {"{\"\\q\\u\"", "json: bad escape at 5"},
    };
    for (const auto& c : cases) EXPECT_EQ(parseError(c.text), c.expected) << c.text;
}

TEST(JsonParse, RefusesNestingDeeperThan512) {
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_EQ(parseError(nested(512)), "");
    // The offset is that of the first bracket too many: 512 are open and the 513th stands at index
    // 512.
    EXPECT_EQ(parseError(nested(513)), "json: too deep at 512");
    // Far deeper than any stack would take without the limit.
    EXPECT_EQ(parseError(std::string(1000000, '[')), "json: too deep at 512");

    std::string objects;
    // Left unclosed on purpose: the limit has to stop the reader at the 513th level, long before
    // the missing braces could matter.
    for (int i = 0; i < 600; ++i) objects += "{\"a\":";
    // Each level adds the five bytes of {"a": and so the 513th brace stands at 512 * 5 = 2560.
    // Objects and arrays share the same limit.
    EXPECT_EQ(parseError(objects), "json: too deep at " + std::to_string(512 * 5));

    // Depth counts open levels only: many siblings at level 512 are fine.
    std::string wide = std::string(511, '[') + "[],[],[]" + std::string(511, ']');
    EXPECT_EQ(parseError(wide), "");
}

// ---- writer ----

TEST(JsonDump, WritesNumbersCanonically) {
    const double inf = std::numeric_limits<double>::infinity();
    struct NumberCase {
        double value;
        const char* text;
    };
    // Integral values below 9e15 are written as integers, which turns -0 into 0. Others get 15
    // digits if these read back exactly and 17 if not: 0.1 + 0.2 would print as 0.3 with 15, which
    // is another double. 9007199254740991 is past the integer limit and shows all its digits only
    // because it needs the longer form.
    const std::vector<NumberCase> cases = {
        {3.0, "3"},
        {-0.0, "0"},
        {42, "42"},
        {-7, "-7"},
        {8999999999999999.0, "8999999999999999"},
        {-8999999999999999.0, "-8999999999999999"},
        {9e15, "9e+15"},
        {-9e15, "-9e+15"},
        {1e21, "1e+21"},
        {1e300, "1e+300"},
        {0.1, "0.1"},
        {-1.5, "-1.5"},
        {123.456, "123.456"},
        {1.5e-7, "1.5e-07"},
        {1e-5, "1e-05"},
        {0.0001, "0.0001"},
        // Doubles that 15 digits do not pin down get 17.
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3, "0.33333333333333331"},
        {9007199254740991.0, "9007199254740991"},
        {9007199254740992.0, "9007199254740992"},
        {1e15 + 0.5, "1000000000000000.5"},
        {5e-324, "4.94065645841247e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        // Not numbers in JSON.
        {std::nan(""), "null"},
        {-std::nan(""), "null"},
        {inf, "null"},
        {-inf, "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(Json(c.value).dump(), c.text) << c.text;
}

// The reference form of a number: integral below 9e15 as an integer, else
// "%.15g" when it reads back exactly, else "%.17g", all in the C locale.
std::string referenceNumberText(double d) {
    char text[64];
    // The bound also keeps the cast within long long and shuts out infinity, which equals its own
    // floor. For -0 the cast gives 0, so no sign is printed.
    if (std::floor(d) == d && std::fabs(d) < 9e15) {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(d));
        return text;
    }
    // snprintf takes the decimal point from the current locale, so the calling thread is switched
    // to the C locale and has to be switched back before returning.
    const locale_t previous = uselocale(cLocale());
    std::snprintf(text, sizeof text, "%.15g", d);
    // The shorter form is kept only if it reads back as the same double: 1.0 / 3 with 15 digits
    // does not, so it is printed again with 17.
    if (strtod_l(text, nullptr, cLocale()) != d) std::snprintf(text, sizeof text, "%.17g", d);
    uselocale(previous);
    return text;
}

// Takes finite values only, since NaN and infinity are written as null. A failed assertion leaves
// this helper but not the loop that called it, so one run can report several values.
void expectReferenceText(double d) {
    const std::string text = Json(d).dump();
    ASSERT_EQ(text, referenceNumberText(d)) << std::hexfloat << d;
    const double back = Json::parse(text).num();
    // The writer drops the sign of -0, so either zero has to read back as +0. All other values
    // must return bit for bit.
    ASSERT_EQ(bits(back), bits(d == 0 ? 0.0 : d)) << text;
}

TEST(JsonDump, NumbersMatchPrintfAtBinadeEdges) {
    // Powers of two start a binade, where the rounding interval is narrower
    // below; their neighbours and the edges of the plain notation too.
    for (int e = -1074; e <= 1023; ++e) {
        // Runs from the smallest subnormal, 2^-1074, to the largest power of two a double holds.
        const double p = std::ldexp(1.0, e);
        // At the low end the neighbour towards 0 is 0 itself. At the high end 2 * p is infinity,
        // which serves only as a direction: the neighbour is still finite.
        for (const double d : {p, std::nextafter(p, 0.0), std::nextafter(p, 2 * p), -p})
            if (std::isfinite(d)) expectReferenceText(d);
    }
    for (int e = -320; e <= 308; ++e) {
        // The lowest of these powers are subnormal. At 1e308 the factors 9.5 and higher overflow
        // to infinity, which the finite check below filters out.
        const double p = std::pow(10.0, e);
        for (const double d : {p, std::nextafter(p, 0.0), std::nextafter(p, 2 * p), 9.5 * p, 9.9999999999999995 * p})
            if (std::isfinite(d)) expectReferenceText(d);
    }
    // Exact halves at the last printed digit round to even, as printf does.
    for (const double d : {123456789012345.625, 123456789012345.375, 123456789012345.5, 123456789012344.5,
                           1e15 + 0.25, 0.000244140625, 1.0000000000000002220446049250313080847263336181640625})
        expectReferenceText(d);
}

TEST(JsonDump, NumbersMatchPrintfAndReadBackExactly) {
    std::mt19937_64 rng(2024);
    std::uniform_real_distribution<double> unit(-1000, 1000);
    for (int i = 0; i < 30000; ++i) {
        double d;
        // Four sources in turn: any bit pattern, ordinary magnitudes that mostly need many digits,
        // subnormals, and values with three decimals.
        switch (i % 4) {
        case 0: d = std::bit_cast<double>(rng()); break;
        case 1: d = unit(rng); break;
        // The shift clears the sign and all 11 exponent bits, leaving only a 52-bit fraction.
        case 2: d = std::bit_cast<double>(rng() >> 12); break;  // subnormal
        // At most seven significant digits, so the 15-digit form always reads back and the short
        // output is tested.
        default: d = std::round(unit(rng) * 1000) / 1000; break;
        }
        if (std::isfinite(d)) expectReferenceText(d);
    }
}

TEST(JsonDump, EscapesStrings) {
    const std::vector<TextCase> cases = {
        {"", "\"\""},
        {"plain text", "\"plain text\""},
        {"\x01\x7f/\xc3\xa9\xff", "\"\\u0001\x7f/\xc3\xa9\xff\""},
        {"say \"hi\" \\ bye", "\"say \\\"hi\\\" \\\\ bye\""},
        {"\n\r\t", "\"\\n\\r\\t\""},
        {"\b\x1b\f", "\"\\u0008\\u001b\\u000c\""},
        {std::string("a\0b", 3), "\"a\\u0000b\""},
        {"\x1f", "\"\\u001f\""},
    };
    for (const auto& c : cases) EXPECT_EQ(Json(c.text).dump(), c.expected) << c.expected;
}

TEST(JsonDump, LongStringsOfEveryByteReadBack) {
    // 40 rounds of 256 bytes make 10240, with every byte value in each round. Most of this is not
    // valid UTF-8, and it still has to come back unchanged.
    std::string every;
    for (int round = 0; round < 40; ++round)
        for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
    const std::string text = Json(every).dump();
    EXPECT_EQ(Json::parse(text).str(), every);
}

TEST(JsonDump, WritesContainersCompactlyInKeyOrder) {
    // Keys are ordered by their bytes: the empty key first, then B before a, a before ab, and the
    // two-byte key last, since its first byte, 0xc3, counts as unsigned.
    const Json value = Json::Object{
        {"b", 1},
        {"a", Json::Array{true, nullptr, "x", Json::Array{}, Json::Object{}}},
        {"\xc3\xa9", 2.5},
        {"B", false},
        {"ab", Json::Object{{"k\"", "v"}}},
        {"", "empty"},
    };
    EXPECT_EQ(value.dump(),
              "{\"\":\"empty\",\"B\":false,\"a\":[true,null,\"x\",[],{}],\"ab\":{\"k\\\"\":\"v\"},\"b\":1,"
              "\"\xc3\xa9\":2.5}");
}

TEST(JsonDump, WritesValuesNestedDeeperThanTheReaderTakes) {
    Json value = 1;
    for (int i = 0; i < 2000; ++i) {
        Json::Array wrapper;
        // Moved in and not given in braces: an initializer list would copy the whole nest in every
        // round.
        wrapper.push_back(std::move(value));
        value = std::move(wrapper);
    }
    // Compared as text only. The reader stops at 512 levels, so this output cannot be checked by
    // parsing it.
    EXPECT_EQ(value.dump(), std::string(2000, '[') + "1" + std::string(2000, ']'));
}

// The text within a bound is the whole text or nothing; a value whose text
// would be far longer stops near the bound.
TEST(JsonDump, WithinABoundGivesTheTextOrNothing) {
    const Json small = Json::Array{1, "two", Json::Object{{"k", nullptr}}};
    const std::string text = small.dump();
    // The bound is inclusive: a text of exactly that many bytes is returned, and one byte less
    // gives nothing.
    EXPECT_EQ(small.dumpWithin(text.size()), text);
    EXPECT_EQ(small.dumpWithin(text.size() - 1), std::nullopt);
    EXPECT_EQ(small.dumpWithin(0), std::nullopt);

    // Each newline takes two bytes once escaped, so 8 strings of 2^20 newlines make about 2^24
    // bytes against a bound of 2^20.
    const Json huge = Json::Array(8, Json(std::string(1 << 20, '\n')));  // 16 MB of escapes
    EXPECT_EQ(huge.dumpWithin(std::size_t{1} << 20), std::nullopt);
    // Two bytes short of the bound, which the quotes fill exactly.
    const Json justFits = std::string((1 << 20) - 2, 'x');
    EXPECT_EQ(justFits.dumpWithin(std::size_t{1} << 20)->size(), std::size_t{1} << 20);
}

TEST(JsonRoundTrip, WriterOutputReadsBackToTheSameText) {
    // These are already in canonical form: sorted keys, no spaces and numbers as the writer prints
    // them. Any other text would read correctly but not come back the same.
    const std::vector<std::string> texts = {
        "{\"c\":[0.2,0.30000000000000004,1],\"id\":17,\"n\":\"Part\\n\\\"17\\\"\",\"p\":[-12.5,3,1e+21],"
        "\"q\":[0.70710678118654757,0,-0.70710678118654757],\"tr\":0.5}",
        "[\"\\u0001\\u001f\",\"\xf0\x9f\x98\x80\",{},[],[[]],{\"a\":{\"a\":null}},true,false]",
        "[9007199254740991,-9007199254740991,4.94065645841247e-324,1.7976931348623157e+308]",
    };
    for (const auto& text : texts) EXPECT_EQ(Json::parse(text).dump(), text);

    // Sloppy input comes back in canonical form, and that form is stable.
    const std::string canonical = Json::parse(" { \"z\" : +1.50 , \"a\" : [ 007 , .5 , 0x10 ] } ").dump();
    // The plus sign and the trailing zero of +1.50 go, 007 becomes 7, the hexadecimal 0x10 becomes
    // 16, and a moves before z.
    EXPECT_EQ(canonical, "{\"a\":[7,0.5,16],\"z\":1.5}");
    EXPECT_EQ(Json::parse(canonical).dump(), canonical);
}

// ---- values and accessors ----

TEST(JsonValue, ConstructorsPickTheKind) {
    EXPECT_TRUE(Json().isNull());
    EXPECT_TRUE(Json(nullptr).isNull());
    EXPECT_TRUE(Json(false).isBool());
    EXPECT_TRUE(Json(2.5).isNumber());
    EXPECT_TRUE(Json(7).isNumber());
    // A literal 0 is also a null pointer constant, so it could be taken for null or a string if
    // the constructors were chosen badly.
    EXPECT_TRUE(Json(0).isNumber());
    // 2^53 is a power of two, so the conversion to double loses nothing.
    EXPECT_EQ(Json(std::int64_t{1} << 53).num(), 9007199254740992.0);
    EXPECT_EQ(Json(std::size_t{12}).num(), 12.0);
    // A character pointer converts to bool by a built-in conversion, which C++ prefers to building
    // a std::string. The value must still become a string and not true.
    EXPECT_TRUE(Json("text").isString());
    EXPECT_TRUE(Json(std::string("text")).isString());
    EXPECT_TRUE(Json(Json::Array{}).isArray());
    EXPECT_TRUE(Json(Json::Object{}).isObject());
}

TEST(JsonValue, AccessorsFallBackForOtherShapes) {
    const Json message = Json::parse("{\"n\":2,\"s\":\"x\",\"b\":true,\"a\":[1],\"o\":{\"k\":null}}");
    EXPECT_EQ(message.at("n").num(), 2);
    EXPECT_EQ(message.at("s").str(), "x");
    EXPECT_TRUE(message.at("b").boolean());
    EXPECT_EQ(message.at("a").array().size(), 1u);
    EXPECT_EQ(message.at("o").object().count("k"), 1u);
    EXPECT_TRUE(message.at("o").at("k").isNull());

    // Missing members and other kinds give null, empty or the fallback.
    EXPECT_TRUE(message.at("missing").isNull());
    // A missing member reads as null, and a member of null is null again, so a whole path can be
    // followed without checks and ends in the fallback.
    EXPECT_EQ(message.at("missing").at("deeper").num(480), 480);
    EXPECT_TRUE(message.at("n").at("x").isNull());
    // Member access on an array does not index it, even with a name that looks like a number.
    EXPECT_TRUE(message.at("a").at("0").isNull());
    EXPECT_TRUE(message.array().empty());
    EXPECT_TRUE(message.at("a").object().empty());
    // Both misses return the same null object, which therefore belongs to neither value. The
    // reference does not depend on the temporary Json(5).
    EXPECT_EQ(&message.at("missing"), &Json(5).at("other"));

    // The position in this list stands for the kind, and each line below names the one position
    // where the stored value and not the fallback is expected.
    const std::vector<Json> values = {Json(), Json(true), Json(1.5), Json("1"), Json::Array{1}, Json::Object{}};
    for (std::size_t kind = 0; kind < values.size(); ++kind) {
        const Json& v = values[kind];
        EXPECT_EQ(v.num(-1), kind == 2 ? 1.5 : -1) << kind;
        EXPECT_EQ(v.num(), kind == 2 ? 1.5 : 0) << kind;
        EXPECT_EQ(v.str("fb"), kind == 3 ? "1" : "fb") << kind;
        EXPECT_EQ(v.str(), kind == 3 ? "1" : "") << kind;
        // The stored value is true, so with the fallback false only kind 1 gives true. With the
        // fallback true, as in the next line, all kinds do.
        EXPECT_EQ(v.boolean(false), kind == 1) << kind;
        EXPECT_EQ(v.boolean(true), true) << kind;
    }
}

TEST(JsonValue, CopiesAreDeep) {
    Json original = Json::Object{{"a", Json::Array{1, 2}}};
    Json copy = original;
    // Changes the innermost array of the copy directly through the variants. If the copy shared
    // storage at any level, the third element would show up in the original too.
    std::get<Json::Array>(std::get<Json::Object>(copy.value)["a"].value).push_back(3);
    EXPECT_EQ(original.dump(), "{\"a\":[1,2]}");
    EXPECT_EQ(copy.dump(), "{\"a\":[1,2,3]}");
}

TEST(JsonValue, EqualValuesAreTheSameKindAndContentNumbersBitForBit) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Bitwise comparison makes a NaN equal to itself but 0 unequal to -0, although both zeros are
    // written as 0. A member holding null also differs from a missing one, although at() reads
    // both as null.
    const struct {
        Json a, b;
        bool equal;
    } cases[] = {
        {Json(), Json(), true},
        {Json(), Json(false), false},
        {Json(0), Json(false), false},
        {Json(1), Json("1"), false},
        {Json(nan), Json(nan), true},
        {Json(0.0), Json(-0.0), false},
        {Json(0.1 + 0.2), Json(0.3), false},
        {Json::parse("[1,[2,{\"a\":\"x\"}]]"), Json::parse("[1,[2,{\"a\":\"x\"}]]"), true},
        {Json::parse("[1,[2,{\"a\":\"x\"}]]"), Json::parse("[1,[2,{\"a\":\"y\"}]]"), false},
        {Json::parse("{\"a\":1}"), Json::parse("{\"a\":1,\"b\":null}"), false},
        {Json::parse("{\"a\":1}"), Json::parse("{\"b\":1}"), false},
        {Json::parse("[1,2]"), Json::parse("[1]"), false},
        {Json(Json::Array{}), Json(Json::Object{}), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.dump() << " " << c.b.dump();
        // Also compared the other way round: a check that walked only the members of the left side
        // could miss an extra member on the right.
        EXPECT_EQ(c.b == c.a, c.equal) << c.a.dump() << " " << c.b.dump();
    }
}

TEST(JsonValue, EqualWithinCountsDeeperContainersUnequal) {
    const Json nested = Json::parse("[[[1]]]");
    // Three arrays lie inside each other, so a depth of 3 reaches the number. With 2 the value is
    // unequal even to itself.
    EXPECT_TRUE(nested.equalWithin(nested, 3));
    EXPECT_FALSE(nested.equalWithin(nested, 2));
    EXPECT_TRUE(Json(5).equalWithin(Json(5), 0));
    // A container uses up a level even when it is empty, while the plain number above needs none.
    EXPECT_FALSE(Json(Json::Array{}).equalWithin(Json(Json::Array{}), 0));
}

// ---- locale ----

// Numbers read and write with a decimal point under a process locale whose
// decimal point is a comma.
TEST(JsonLocale, NumbersIgnoreTheProcessLocale) {
    locale_t comma = locale_t(0);
    // Names of the same locale differ between systems, and newlocale returns a null handle for one
    // that is not installed, so the first that works is taken.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "ru_RU.UTF-8"}) {
        comma = newlocale(LC_ALL_MASK, name, locale_t(0));
        if (comma) break;
    }
    if (!comma) GTEST_SKIP() << "no locale with a decimal comma is installed";
    // Changes the calling thread only. All results are collected before any check, because a
    // failing assertion would return with the comma locale still in force.
    const locale_t previous = uselocale(comma);
    // Read while the comma locale is active and kept as a plain bool, since what localeconv points
    // to may change with the locale.
    const bool isComma = *localeconv()->decimal_point == ',';

    // Short and long decimals, and texts only strtod itself reads.
    const Json read = Json::parse("[1.5,-2.25e1,0.1,1.00000000000000000000001,+1.5,.25,0x1.8p1]");
    const std::string written = Json(Json::Array{1.5, 0.1 + 0.2, 1e21, 1.0 / 3, 1.5e-300}).dump();
    char* stop = nullptr;
    // Under a decimal comma this reads all of "1,5", while in the C locale it would stop at the
    // comma and give 1.
    const double commaStrtod = std::strtod("1,5", &stop);

    // Has to come before freelocale: a locale must not be freed while the thread still uses it.
    uselocale(previous);
    freelocale(comma);
    ASSERT_TRUE(isComma);
    EXPECT_EQ(commaStrtod, 1.5);  // the locale is in force for the C library
    // The writer runs here after the locale is restored, so this line tests the reader alone. The
    // text in written was made under the comma locale and tests the writer.
    EXPECT_EQ(read.dump(), "[1.5,-22.5,0.1,1,1.5,0.25,3]");
    EXPECT_EQ(written, "[1.5,0.30000000000000004,1e+21,0.33333333333333331,1.5e-300]");
}

}  // namespace

// The JSON reader on any text: it either gives a value or fails with one of
// its own errors. A number alone reads as strtod reads it. A value read,
// written and read again is the same value
// (non-finite numbers come back as null, which is how they are written), and
// writing that value gives the same text again.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/json.h"
#include "fuzz/check.h"

namespace {

using zan::Json;

// "json: <reason> at <offset>" with one of the reader's reasons and an offset
// at most three bytes past the text (a code-point escape cut short).
bool isReaderError(std::string_view message, std::size_t textSize) {
    constexpr std::string_view reasons[] = {"unexpected end",  "bad value",           "expected , or ]",
                                            "expected key",    "expected :",          "expected , or }",
                                            "unterminated string", "bad escape",      "trailing data",
                                            "too deep"};
    constexpr std::string_view prefix = "json: ";
    if (!message.starts_with(prefix)) return false;
    message.remove_prefix(prefix.size());
    for (std::string_view reason : reasons) {
        if (!message.starts_with(reason)) continue;
        std::string_view rest = message.substr(reason.size());
        if (!rest.starts_with(" at ")) continue;
        rest.remove_prefix(4);
        if (rest.empty() || rest.size() > 20) return false;
        std::size_t offset = 0;
        for (char c : rest) {
            if (c < '0' || c > '9') return false;
            offset = offset * 10 + std::size_t(c - '0');
        }
        return offset <= textSize + 3;
    }
    return false;
}

// The value as the writer keeps it: non-finite numbers as null, -0 as 0.
Json asWritten(const Json& value) {
    switch (value.kind()) {
    case Json::Kind::number:
        if (value.num() == 0) return 0.0;
        return std::isfinite(value.num()) ? value : Json();
    case Json::Kind::array: {
        Json::Array elements;
        for (const Json& element : value.array()) elements.push_back(asWritten(element));
        return elements;
    }
    case Json::Kind::object: {
        Json::Object members;
        for (const auto& [name, member] : value.object()) members.emplace(name, asWritten(member));
        return members;
    }
    default: return value;
    }
}

// A text that is one number reads as the double strtod reads from it in the
// C locale, bit for bit (any NaN for a NaN): the reader's own fast ways with
// plain decimals must not differ from it.
bool sameAsStrtod(const std::string& text, double got) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const double expected = strtod_l(text.c_str(), nullptr, c);
    if (std::isnan(expected)) return std::isnan(got);
    return std::memcmp(&expected, &got, sizeof got) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = inputText(data, size);
    Json value;
    try {
        value = Json::parse(text);
    } catch (const std::runtime_error& error) {
        check(isReaderError(error.what(), text.size()), "a malformed text fails with one of the reader's errors");
        return 0;
    }
    if (value.isNumber()) check(sameAsStrtod(text, value.num()), "a number reads as strtod reads it");
    const std::string written = value.dump();
    // A bound taken from the input: the text within it is all or nothing.
    const std::size_t bound = size > 0 ? data[0] * 4 : 0;
    const std::optional<std::string> within = value.dumpWithin(bound);
    check(within ? *within == written : written.size() > bound, "the text within a bound is the whole text or none");
    Json again;
    try {
        again = Json::parse(written);
    } catch (const std::runtime_error&) {
        check(false, "the writer's text reads back");
    }
    check(again == asWritten(value), "a value written and read back is the same value");
    check(again.dump() == written, "writing the value read back gives the same text");
    return 0;
}

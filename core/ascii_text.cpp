/*
 * Folds and compares ASCII text byte by byte and reads decimal numbers without the C library, so
 * the locale has no say.
 */
#include "core/ascii_text.h"

#include <algorithm>
#include <climits>

namespace zan {

std::string asciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = asciiLower(c);
    return lower;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // Giving both end iterators makes texts of different length unequal instead of reading past
    // the shorter one.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

std::optional<int> readLeadingInt(std::string_view& text) {
    std::size_t i = 0;
    while (i < text.size() && isCSpace(text[i])) ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    const std::size_t digits = i;
    // One past INT_MAX is as far as counting needs to go: it is INT_MIN's magnitude.
    long long value = 0;
    // The cap keeps long digit runs from overflowing: "99999999999" stops at 2147483648 and is
    // clamped to 2147483647, while "-2147483648" comes out exact.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<long long>(value * 10 + (text[i] - '0'), 1LL + INT_MAX);
    if (i == digits) return std::nullopt;
    text.remove_prefix(i);
    return static_cast<int>(std::clamp<long long>(negative ? -value : value, INT_MIN, INT_MAX));
}

int leadingInt(std::string_view text, std::size_t from) {
    // substr throws when the start lies past the end, so `from` is limited to the size and yields
    // 0.
    std::string_view rest = text.substr(std::min(from, text.size()));
    return readLeadingInt(rest).value_or(0);
}

}  // namespace zan

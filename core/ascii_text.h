#pragma once
// Small text helpers for protocol and file text: ASCII case folding,
// hexadecimal digits and decimal numbers, read the same in every locale.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zan {

// The byte with 'A' to 'Z' turned into 'a' to 'z'; every other byte unchanged.
constexpr char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The hexadecimal digit of the low four bits of `value`: lower case, or
// upper case when asked.
constexpr char hexDigit(unsigned value, bool upperCase = false) {
    return (upperCase ? "0123456789ABCDEF" : "0123456789abcdef")[value & 0xF];
}

// The value of a hexadecimal digit of either case; -1 for any other byte.
constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// White space as the C library's number readers skip it.
constexpr bool isCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The text with 'A' to 'Z' turned into 'a' to 'z'; all other bytes unchanged.
std::string asciiLower(std::string_view text);

// Whether the two texts are equal once ASCII letters are folded.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

// Reads a decimal number at the start of text the way "%d" reads it: white
// space, an optional sign, then digits; a value beyond int is clamped to its
// range. On success text is advanced past the digits. Without digits nothing
// is taken and the result is empty.
std::optional<int> readLeadingInt(std::string_view& text);

// The number at `from` read the way C's atoi reads it (optional white space
// and sign, then decimal digits; 0 when there are none), kept within int.
int leadingInt(std::string_view text, std::size_t from = 0);

}  // namespace zan

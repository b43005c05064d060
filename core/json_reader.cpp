#include "core/json_reader.h"
#include "core/json_numbers.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>

namespace zan {

namespace {

using json_numbers::cLocale;
using json_numbers::exactPowersOf10;


constexpr bool isSpace(char c) {
    return c <= ' ' && (c == ' ' || c == '\t' || c == '\n' || c == '\r');
}

constexpr bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads a number with strtod's syntax in the C locale: signs, leading zeros,
// hexadecimal, inf and nan, out-of-range values as infinity or zero; returns
// the end of the number, or `begin` when there is none. Plain decimals
// ([-]digits[.digits][e[+-]digits]) take faster ways that give the same
// double: with at most 19 digits making an integer m up to 2^53 and a power
// of ten p up to 22, the value is m * 10^p or m / 10^p, one correctly
// rounded operation on two exact doubles, just as strtod rounds; other plain
// decimals go to std::from_chars, which reads them as strtod does;
// everything else goes to strtod itself. A NUL must follow the text's `end`:
// it stops every scan here.
const char* readNumber(const char* begin, const char* end, double& out) {
    const char* p = begin;
    const bool negative = *p == '-';
    if (negative) ++p;
    if (isDigit(*p)) {
        // The digits wrap around beyond 19, which sends the number on.
        std::uint64_t mantissa = 0;
        const char* whole = p;
        for (; isDigit(*p); ++p) mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        long digits = p - whole;
        const bool hexPrefix = digits == 1 && *whole == '0' && (*p == 'x' || *p == 'X');
        if (!hexPrefix) {
            long exponent = 0;
            if (*p == '.') {
                const char* fraction = ++p;
                for (; isDigit(*p); ++p) mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
                exponent = -(p - fraction);
                digits += p - fraction;
            }
            if (*p == 'e' || *p == 'E') {
                const char* q = p + 1;
                const bool negativeExponent = *q == '-';
                if (*q == '-' || *q == '+') ++q;
                if (isDigit(*q)) {
                    long written = 0;
                    for (; isDigit(*q); ++q)
                        if (written < 100000) written = written * 10 + (*q - '0');
                    exponent += negativeExponent ? -written : written;
                    p = q;
                }
            }
            if (digits <= 19 && mantissa <= (1ULL << 53) && exponent >= -22 && exponent <= 22) {
                const auto m = static_cast<double>(mantissa);
                const double value = exponent < 0 ? m / exactPowersOf10[-exponent] : m * exactPowersOf10[exponent];
                out = negative ? -value : value;
                return p;
            }
            auto r = std::from_chars(begin, end, out);
            if (r.ec == std::errc()) return r.ptr;
        }
    }
    // strtod stops at the text's terminating NUL at the latest.
    char* stop = nullptr;
    out = strtod_l(begin, &stop, cLocale());
    return stop;
}

// The offset of the first double quote or backslash in s from `at` on, or
// n when there is none before n. Eight bytes are tested at a time while
// eight remain.
std::size_t quoteOrBackslash(const char* s, std::size_t at, std::size_t n) {
    static_assert(std::endian::native == std::endian::little, "the first byte in memory is the lowest");
    constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    constexpr std::uint64_t quotes = ones * '"', backslashes = ones * '\\';
    for (; at + 8 <= n; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, s + at, 8);
        // A byte of x is zero where the word held the byte sought; the
        // lowest flagged byte is always a true one.
        const std::uint64_t q = word ^ quotes, b = word ^ backslashes;
        const std::uint64_t found = ((q - ones) & ~q & highs) | ((b - ones) & ~b & highs);
        if (found) return at + static_cast<std::size_t>(std::countr_zero(found) / 8);
    }
    while (at < n && s[at] != '"' && s[at] != '\\') ++at;
    return at;
}

void appendUtf8(uint32_t cp, std::string& out) {
    auto byte = [&out](uint32_t b) { out += static_cast<char>(static_cast<unsigned char>(b & 0xFF)); };
    if (cp <= 0x7F) {
        byte(cp);
    } else if (cp <= 0x7FF) {
        byte(0xC0 | (cp >> 6));
        byte(0x80 | (cp & 0x3F));
    } else if (cp <= 0xFFFF) {
        byte(0xE0 | (cp >> 12));
        byte(0x80 | ((cp >> 6) & 0x3F));
        byte(0x80 | (cp & 0x3F));
    } else {
        byte(0xF0 | (cp >> 18));
        byte(0x80 | ((cp >> 12) & 0x3F));
        byte(0x80 | ((cp >> 6) & 0x3F));
        byte(0x80 | (cp & 0x3F));
    }
}

}  // namespace

// The text's terminating NUL stays in reach: strtod stops there at the latest.
JsonReader::JsonReader(const std::string& text) : data(text.c_str()), size(text.size()) {}

void JsonReader::fail(const char* reason) const {
    throw std::runtime_error(std::string("json: ") + reason + " at " + std::to_string(pos));
}

void JsonReader::skipSpaceRun() {
    while (pos < size && isSpace(data[pos])) ++pos;
}

bool JsonReader::startsWith(const char* word, std::size_t length) const {
    return size - pos >= length && std::memcmp(data + pos, word, length) == 0;
}

void JsonReader::enter() {
    if (++depth > Json::maxDepth) fail("too deep");
}

bool JsonReader::closesAtOnce(char close) {
    skipSpace();
    if (!more() || data[pos] != close) return false;
    ++pos;
    return true;
}

bool JsonReader::another(char close, const char* reason) {
    skipSpace();
    if (!more() || (data[pos] != ',' && data[pos] != close)) fail(reason);
    return data[pos++] == ',';
}

bool JsonReader::openObject() {
    enter();
    ++pos;
    if (!closesAtOnce('}')) return true;
    --depth;
    return false;
}

std::string_view JsonReader::memberName(std::string& scratch) {
    skipSpace();
    if (!more() || data[pos] != '"') fail("expected key");
    // Most names hold no escapes: they are read where they lie.
    const std::size_t start = pos + 1;
    const std::size_t end = quoteOrBackslash(data, start, size);
    std::string_view name;
    if (end < size && data[end] == '"') {
        name = std::string_view(data + start, end - start);
        pos = end + 1;
    } else {
        str(scratch);
        name = scratch;
    }
    skipSpace();
    if (!more() || data[pos] != ':') fail("expected :");
    ++pos;
    return name;
}

bool JsonReader::nextMember() {
    if (another('}', "expected , or }")) return true;
    --depth;
    return false;
}

bool JsonReader::openArray() {
    enter();
    ++pos;
    if (!closesAtOnce(']')) return true;
    --depth;
    return false;
}

bool JsonReader::nextElement() {
    if (another(']', "expected , or ]")) return true;
    --depth;
    return false;
}

void JsonReader::finish() {
    skipSpace();
    if (more()) fail("trailing data");
}

Json JsonReader::value() {
    Json result;
    value(result);
    return result;
}

void JsonReader::value(Json& out) {
    skipSpace();
    if (!more()) fail("unexpected end");
    switch (data[pos]) {
    case '{': object(out.value.emplace<Json::Object>()); return;
    case '"': str(out.value.emplace<std::string>()); return;
    case '[': array(out.value.emplace<Json::Array>()); return;
    case 't':
        if (startsWith("true", 4)) {
            pos += 4;
            out.value = true;
            return;
        }
        break;
    case 'f':
        if (startsWith("false", 5)) {
            pos += 5;
            out.value = false;
            return;
        }
        break;
    case 'n':
        if (startsWith("null", 4)) {
            pos += 4;
            out.value = nullptr;
            return;
        }
        break;
    }
    out.value = numberHere();
}

bool JsonReader::number(double& out) {
    skipSpace();
    if (!more()) fail("unexpected end");
    switch (data[pos]) {
    case '{':
    case '"':
    case '[':
    case 't':
    case 'f':
    case 'n': {
        // Literals, and "nan", which strtod reads as a number.
        const Json other = value();
        if (const double* n = std::get_if<double>(&other.value)) {
            out = *n;
            return true;
        }
        return false;
    }
    }
    out = numberHere();
    return true;
}

double JsonReader::numberHere() {
    const char* begin = data + pos;
    double number = 0;
    const char* end = readNumber(begin, data + size, number);
    if (end == begin) fail("bad value");
    pos += static_cast<std::size_t>(end - begin);
    return number;
}

void JsonReader::array(Json::Array& out) {
    const std::size_t first = pending.size();
    if (openArray()) {
        do {
            Json element;
            value(element);
            if (out.empty() && pending.size() - first < largeArray) {
                pending.push_back(std::move(element));
                continue;
            }
            if (out.empty()) {
                out.reserve(2 * largeArray);
                const auto from = pending.begin() + static_cast<std::ptrdiff_t>(first);
                out.assign(std::make_move_iterator(from), std::make_move_iterator(pending.end()));
                pending.erase(from, pending.end());
            }
            out.push_back(std::move(element));
        } while (nextElement());
    }
    if (!out.empty()) return;
    const auto from = pending.begin() + static_cast<std::ptrdiff_t>(first);
    out.assign(std::make_move_iterator(from), std::make_move_iterator(pending.end()));
    pending.erase(from, pending.end());
}

void JsonReader::object(Json::Object& out) {
    if (!openObject()) return;
    std::string scratch;
    do {
        const std::string_view name = memberName(scratch);
        // Texts written by this system list members in key order, which
        // makes the end of the map the right place for each new one. A
        // repeated name replaces the earlier member's value. The value is
        // read straight into its member.
        const auto member = out.emplace_hint(out.end(), std::piecewise_construct,
                                             std::forward_as_tuple(name.data(), name.size()), std::forward_as_tuple());
        value(member->second);
    } while (nextMember());
}

std::string JsonReader::str() {
    std::string out;
    str(out);
    return out;
}

void JsonReader::str(std::string& out) {
    out.clear();
    const char* s = data;
    const std::size_t n = size;
    std::size_t at = pos + 1;
    for (;;) {
        const std::size_t run = at;
        at = quoteOrBackslash(s, at, n);
        out.append(s + run, at - run);
        if (at >= n) break;
        if (s[at] == '"') {
            pos = at + 1;
            return;
        }
        ++at;
        if (at >= n) {
            pos = at;
            fail("bad escape");
        }
        switch (const char c = s[at]) {
        case 'b': out += '\b'; ++at; break;
        case 'f': out += '\f'; ++at; break;
        case 'n': out += '\n'; ++at; break;
        case 'r': out += '\r'; ++at; break;
        case 't': out += '\t'; ++at; break;
        case 'u':
            pos = at;
            codePoint(out);
            at = pos;
            break;
        default: out += c; ++at; break;
        }
    }
    pos = at;
    fail("unterminated string");
}

// At the "u" of a code-point escape: converts the (up to) four bytes after it
// as strtoul does in base 16 and moves past them. Fails at the "u" when
// nothing converts.
uint32_t JsonReader::codeUnit() {
    char digits[5] = {};
    const std::size_t available = pos + 1 < size ? size - pos - 1 : 0;
    std::memcpy(digits, data + pos + 1, available < 4 ? available : 4);
    char* stop = nullptr;
    const unsigned long v = strtoul_l(digits, &stop, 16, cLocale());
    if (stop == digits) fail("bad escape");
    pos += 5;
    return static_cast<uint32_t>(v);
}

// At the "u" of a code-point escape: appends its code point as UTF-8, joining
// a high surrogate with the low surrogate escape right after it. A surrogate
// that stands alone is written in the three-byte form of its own value; when
// the escape after a high surrogate is not a low one, it is read on its own.
void JsonReader::codePoint(std::string& out) {
    uint32_t cp = codeUnit();
    const std::size_t next = pos;
    if (cp >= 0xD800 && cp <= 0xDBFF && next + 1 < size && data[next] == '\\' && data[next + 1] == 'u') {
        pos = next + 1;
        const uint32_t low = codeUnit();
        if (low >= 0xDC00 && low <= 0xDFFF)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        else
            pos = next;
    }
    appendUtf8(cp, out);
}

Json Json::parse(const std::string& text) {
    JsonReader reader(text);
    Json result = reader.value();
    reader.finish();
    return result;
}

}  // namespace zan

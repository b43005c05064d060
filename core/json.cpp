#include "core/json.h"
#include "core/json_reader.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <locale.h>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <tuple>

namespace zan {

Json::Json(const Json&) = default;
Json::Json(Json&&) noexcept = default;
Json& Json::operator=(const Json&) = default;
Json& Json::operator=(Json&&) noexcept = default;

const Json& Json::at(const std::string& name) const {
    static const Json nul;
    if (const Object* members = std::get_if<Object>(&value)) {
        auto it = members->find(name);
        if (it != members->end()) return it->second;
    }
    return nul;
}

const Json::Array& Json::array() const {
    static const Array e;
    if (const Array* elements = std::get_if<Array>(&value)) return *elements;
    return e;
}

const Json::Object& Json::object() const {
    static const Object e;
    if (const Object* members = std::get_if<Object>(&value)) return *members;
    return e;
}

double Json::num(double fallback) const {
    if (const double* d = std::get_if<double>(&value)) return *d;
    return fallback;
}

std::string Json::str(const std::string& fallback) const {
    if (const std::string* s = std::get_if<std::string>(&value)) return *s;
    return fallback;
}

bool Json::boolean(bool fallback) const {
    if (const bool* b = std::get_if<bool>(&value)) return *b;
    return fallback;
}

namespace {

// Numbers are read and written in the C locale whatever the process locale is.
locale_t cLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

// The powers of ten that a double holds exactly.
constexpr double exactPowersOf10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// ---- writer ----

// Thrown by the writer once the text passes its bound; caught by dumpWithin.
struct TextTooLong {};

// The writer's output string. Text is written straight into the string's
// storage, which is kept longer than the text written so far and grows ahead
// of it; `finish` cuts off the unused tail. With a bound, the storage never
// grows much beyond it: a text that would pass it ends in TextTooLong.
struct Out {
    explicit Out(std::string& output, std::size_t bound = std::string::npos)
        : text(output), next(output.data()), limit(output.data() + output.size()), bound(bound) {}

    // Room for n more bytes at the end of the text written so far.
    char* room(std::size_t n) {
        if (static_cast<std::size_t>(limit - next) < n) grow(n);
        return next;
    }
    void wrote(char* end) { next = end; }
    void put(char c) {
        *room(1) = c;
        ++next;
    }
    void put(const char* s, std::size_t n) {
        std::memcpy(room(n), s, n);
        next += n;
    }
    void finish() { text.resize(used()); }

private:
    std::size_t used() const { return static_cast<std::size_t>(next - text.data()); }
    // Rarely called; kept out of line so that `room` stays small enough to
    // be inlined everywhere.
    [[gnu::noinline]] void grow(std::size_t n) {
        const std::size_t written = used();
        // Room is asked for ahead of the bytes actually written (six per
        // byte of a string block): the bound allows for that much.
        constexpr std::size_t aheadOfText = 8192;
        std::size_t size = std::max({text.size() * 2, written + n, std::size_t{256}});
        if (bound != std::string::npos) {
            if (written + n > bound + aheadOfText) throw TextTooLong{};
            size = std::min(size, bound + aheadOfText);
        }
        text.resize(size);
        next = text.data() + written;
        limit = text.data() + text.size();
    }

    std::string& text;
    char* next;   // where the next byte goes
    char* limit;  // the end of the string's storage
    std::size_t bound;  // npos for none
};

constexpr char hexDigits[] = "0123456789abcdef";

// Bytes that a string's text cannot hold as they are: the control bytes, the
// double quote and the backslash.
constexpr bool needsEscape(unsigned char c) {
    return c < 0x20 || c == '"' || c == '\\';
}

void esc(const std::string& s, Out& out) {
    // Room is taken for a block of the string at a time: six bytes at most
    // for each byte, so a long string never asks for six times its length.
    constexpr std::size_t block = 512;
    std::size_t start = 0;
    do {
        const std::size_t n = std::min(block, s.size() - start);
        char* p = out.room(n * 6 + 2);
        if (start == 0) *p++ = '"';
        for (const char ch : std::string_view(s).substr(start, n)) {
            const auto c = static_cast<unsigned char>(ch);
            if (!needsEscape(c)) {
                *p++ = ch;
                continue;
            }
            *p++ = '\\';
            switch (c) {
            case '"': *p++ = '"'; break;
            case '\\': *p++ = '\\'; break;
            case '\n': *p++ = 'n'; break;
            case '\r': *p++ = 'r'; break;
            case '\t': *p++ = 't'; break;
            default:
                p = std::copy_n("u00", 3, p);
                *p++ = hexDigits[c >> 4];
                *p++ = hexDigits[c & 0xF];
            }
        }
        start += n;
        if (start == s.size()) *p++ = '"';
        out.wrote(p);
    } while (start < s.size());
}

constexpr std::uint64_t powersOf10[] = {1ULL,
                                        10ULL,
                                        100ULL,
                                        1000ULL,
                                        10000ULL,
                                        100000ULL,
                                        1000000ULL,
                                        10000000ULL,
                                        100000000ULL,
                                        1000000000ULL,
                                        10000000000ULL,
                                        100000000000ULL,
                                        1000000000000ULL,
                                        10000000000000ULL,
                                        100000000000000ULL,
                                        1000000000000000ULL,
                                        10000000000000000ULL,
                                        100000000000000000ULL,
                                        1000000000000000000ULL,
                                        10000000000000000000ULL};

// A positive number as the integer of its significant digits (no trailing
// zeros), their count, and the decimal exponent of the first one.
struct Decimal {
    std::uint64_t digits = 0;
    int count = 0;
    int exponent = 0;
};

// "00" to "99", for writing digits two at a time.
constexpr char digitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the `count` digits of `digits`, with a decimal point after the
// first `pointAfter` of them when that is less than `count`.
char* putDigits(std::uint64_t digits, int count, int pointAfter, char* p) {
    const int fraction = pointAfter < count ? count - pointAfter : 0;
    char* end = p + count + (fraction > 0 ? 1 : 0);
    char* q = end;
    // Writes the last n digits left, backwards, two at a time.
    auto putLast = [&](int n) {
        for (; n >= 2; n -= 2, digits /= 100) {
            q -= 2;
            std::memcpy(q, digitPairs + 2 * (digits % 100), 2);
        }
        if (n == 1) {
            *--q = static_cast<char>('0' + digits % 10);
            digits /= 10;
        }
    };
    if (fraction > 0) {
        putLast(fraction);
        *--q = '.';
    }
    putLast(count - fraction);
    return end;
}

// Writes a non-integral number in plain notation, as printf's "%g" does for
// decimal exponents from -4 up to below its precision. Being non-integral,
// the number has digits after the point.
char* formatPlain(bool negative, const Decimal& d, char* p) {
    if (negative) *p++ = '-';
    if (d.exponent >= 0) return putDigits(d.digits, d.count, d.exponent + 1, p);
    *p++ = '0';
    *p++ = '.';
    for (int zeros = -d.exponent - 1; zeros > 0; --zeros) *p++ = '0';
    return putDigits(d.digits, d.count, d.count, p);
}

// Strips the trailing zeros, at most 15, of a non-zero m of `count` digits,
// in steps of eight, four, two and one (constant divisors, which compile to
// multiplies).
std::uint64_t stripZeros(std::uint64_t m, int& count) {
    if (m % 100000000 == 0) {
        m /= 100000000;
        count -= 8;
    }
    if (m % 10000 == 0) {
        m /= 10000;
        count -= 4;
    }
    if (m % 100 == 0) {
        m /= 100;
        count -= 2;
    }
    if (m % 10 == 0) {
        m /= 10;
        count -= 1;
    }
    return m;
}

// significand * 10^scale / 2^shift rounded to an integer, ties to even as
// printf rounds; exact in 128 bits for significands below 2^53, scales up to
// 20 and shifts from 1 to 127.
std::uint64_t roundScaled(std::uint64_t significand, int scale, int shift) {
    using U128 = unsigned __int128;
    const U128 power = scale <= 19 ? U128(powersOf10[scale]) : U128(powersOf10[19]) * 10;
    const U128 n = U128(significand) * power;
    const U128 below = n >> shift;
    const U128 rest = n - (below << shift);
    const U128 half = U128(1) << (shift - 1);
    const bool up = rest > half || (rest == half && (below & 1));
    return static_cast<std::uint64_t>(below + up);
}

// For a positive, non-integral a from 1e-4 to 1e15: the digits "%.15g"
// prints when they read back as a, else the ones "%.17g" prints. Both print
// such numbers in plain notation. False for other numbers.
bool printfDecimal(double a, Decimal& d) {
    if (!(a >= 1e-4 && a < 1e15)) return false;
    // The decimal exponent of a's first digit. Each of the constants below 1
    // is the double just above its power of ten, so the comparisons are exact.
    int leading = 0;
    if (a >= 1)
        while (leading < 14 && a >= exactPowersOf10[leading + 1]) ++leading;
    else
        leading = a >= 0.1 ? -1 : a >= 0.01 ? -2 : a >= 0.001 ? -3 : -4;
    d.exponent = leading;

    // 15 digits: m = a * 10^scale rounded, below 10^15. The product is off by
    // less than 0.12, and so is the 15-digit decimal m15 nearest a when it
    // reads back (it then lies within half an ulp of a), so m is m15 in that
    // case. Dividing back, one correctly rounded operation on exact doubles,
    // is strtod's own verdict on m / 10^scale. And when m reads back it is
    // m15: the 15-digit decimals near a lie further apart than a's rounding
    // interval is wide, so only one of them can read back.
    const int scale = 14 - leading;
    const auto m = static_cast<std::uint64_t>(a * exactPowersOf10[scale] + 0.5);
    if (static_cast<double>(m) / exactPowersOf10[scale] == a) {
        d.count = 15;
        d.digits = stripZeros(m, d.count);
        return true;
    }
    // 17 digits, exactly from a = significand / 2^shift (shift is 3 to 66
    // here). They never round up to the next power of ten: 17 digits always
    // read back, and that power reads as a double above a.
    const auto bits = std::bit_cast<std::uint64_t>(a);
    const std::uint64_t significand = (bits & ((1ULL << 52) - 1)) | (1ULL << 52);
    const int shift = 1075 - static_cast<int>(bits >> 52);
    d.count = 17;
    d.digits = stripZeros(roundScaled(significand, 16 - leading, shift), d.count);
    return true;
}

// Integral numbers below 9e15 in magnitude are written as integers. Any other
// finite number is written as printf's "%.15g" would when those 15 digits
// read back as the same double, else as "%.17g", which always does.
void writeNumber(double x, Out& out) {
    if (!std::isfinite(x)) {
        out.put("null", 4);
        return;
    }
    if (x == 0) {  // the commonest number of all, -0 included
        out.put('0');
        return;
    }
    constexpr std::size_t longest = 40;
    char* buf = out.room(longest);
    char* stop = nullptr;
    const double a = std::fabs(x);
    const long long whole = a < 9e15 ? static_cast<long long>(x) : 0;
    Decimal d;
    if (a < 9e15 && static_cast<double>(whole) == x) {
        if (whole < 0) *buf++ = '-';
        const auto digits = static_cast<std::uint64_t>(whole < 0 ? -whole : whole);
        int count = 1;
        while (digits >= powersOf10[count]) ++count;
        stop = putDigits(digits, count, count, buf);
    } else if (printfDecimal(a, d)) {
        stop = formatPlain(x < 0, d, buf);
    } else {
        stop = std::to_chars(buf, buf + longest, x, std::chars_format::general, 15).ptr;
        double back = 0;
        std::from_chars(buf, stop, back);
        if (back != x) stop = std::to_chars(buf, buf + longest, x, std::chars_format::general, 17).ptr;
    }
    out.wrote(stop);
}

void dumpTo(const Json& v, Out& out) {
    switch (v.index()) {
    case 0: out.put("null", 4); break;
    case 1:
        if (*std::get_if<bool>(&v.value))
            out.put("true", 4);
        else
            out.put("false", 5);
        break;
    case 2: writeNumber(*std::get_if<double>(&v.value), out); break;
    case 3: esc(*std::get_if<std::string>(&v.value), out); break;
    case 4: {
        out.put('[');
        bool first = true;
        for (const Json& element : *std::get_if<Json::Array>(&v.value)) {
            if (!first) out.put(',');
            first = false;
            dumpTo(element, out);
        }
        out.put(']');
        break;
    }
    case 5: {
        out.put('{');
        bool first = true;
        for (const auto& [name, member] : *std::get_if<Json::Object>(&v.value)) {
            if (!first) out.put(',');
            first = false;
            esc(name, out);
            out.put(':');
            dumpTo(member, out);
        }
        out.put('}');
        break;
    }
    }
}

// ---- reader ----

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

std::string Json::dump() const {
    std::string text;
    Out out(text);
    dumpTo(*this, out);
    out.finish();
    return text;
}

std::optional<std::string> Json::dumpWithin(std::size_t maxBytes) const {
    std::string text;
    Out out(text, maxBytes);
    try {
        dumpTo(*this, out);
    } catch (const TextTooLong&) {
        return std::nullopt;
    }
    out.finish();
    if (text.size() > maxBytes) return std::nullopt;
    return text;
}

Json Json::parse(const std::string& text) {
    JsonReader reader(text);
    Json result = reader.value();
    reader.finish();
    return result;
}

}  // namespace zan

// The compact writer behind Json::dump and Json::dumpWithin.
#include "core/ascii_text.h"
#include "core/json.h"
#include "core/json_numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace zan {

namespace {

using json_numbers::exactPowersOf10;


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
                *p++ = hexDigit(c >> 4);
                *p++ = hexDigit(c);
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
    switch (v.kind()) {
    case Json::Kind::null: out.put("null", 4); break;
    case Json::Kind::boolean:
        if (*std::get_if<bool>(&v.value))
            out.put("true", 4);
        else
            out.put("false", 5);
        break;
    case Json::Kind::number: writeNumber(*std::get_if<double>(&v.value), out); break;
    case Json::Kind::string: esc(*std::get_if<std::string>(&v.value), out); break;
    case Json::Kind::array: {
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
    case Json::Kind::object: {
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

}  // namespace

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

}  // namespace zan

// The HTTP response reader on any bytes, in any pieces. The first two input
// bytes choose the body limit and where the pieces split; the rest is what
// the server sends. The result does not depend on how the bytes are split;
// a body never passes the limit; a response had gives the status of its
// status line. The same bytes sent as a chunked body (chunk sizes and
// extensions chosen by the input too) come back whole.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/ascii_text.h"
#include "fuzz/check.h"
#include "net/http_reader.h"

namespace {

constexpr std::size_t kLimits[] = {0, 1, 7, 64, 1024, std::size_t{1} << 20};

// Piece lengths from 1 up, drawn from a small linear congruential sequence.
class Pieces {
public:
    explicit Pieces(unsigned seed) : state_(seed | 1u), longest_(1 + seed % 61) {}
    std::size_t next() {
        state_ = state_ * 1103515245u + 12345u;
        return 1 + (state_ >> 16) % longest_;
    }

private:
    unsigned state_;
    unsigned longest_;
};

// Reads `bytes` fed as the reader of a socket feeds them, stopping when the
// reader wants no more; the server closes the connection after the last byte.
zan::HttpResponse readInPieces(std::string_view bytes, std::size_t limit, Pieces* pieces) {
    zan::HttpResponseReader reader(limit);
    while (!bytes.empty()) {
        const std::size_t n = pieces ? std::min(pieces->next(), bytes.size()) : bytes.size();
        if (!reader.feed(bytes.substr(0, n))) return reader.finish(true);
        bytes.remove_prefix(n);
    }
    return reader.finish(true);
}

bool sameResponse(const zan::HttpResponse& a, const zan::HttpResponse& b) {
    return a.status == b.status && a.body == b.body && a.error == b.error;
}

bool isReaderError(const std::string& error) {
    return error.empty() || error == "malformed response" || error == "response too large" ||
           error == "incomplete response";
}

std::string chunked(std::string_view payload, Pieces& pieces) {
    std::string text = "HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n";
    while (!payload.empty()) {
        const std::size_t n = std::min(pieces.next(), payload.size());
        char size[32];
        std::snprintf(size, sizeof size, n % 3 == 0 ? "%zX" : "%zx", n);
        text += size;
        if (n % 2 == 0) text += ";ext=1";
        text += "\r\n";
        text += payload.substr(0, n);
        text += "\r\n";
        payload.remove_prefix(n);
    }
    return text + "0\r\n\r\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t limit = kLimits[data[0] % std::size(kLimits)];
    const unsigned seed = data[1];
    const std::string bytes = inputText(data + 2, size - 2);

    const zan::HttpResponse whole = readInPieces(bytes, limit, nullptr);
    Pieces pieces(seed);
    const zan::HttpResponse split = readInPieces(bytes, limit, &pieces);
    check(isReaderError(whole.error), "the reader fails with one of its errors");
    check(whole.body.size() <= limit, "a body never passes the limit");
    check(whole.error.empty() || (whole.status == 0 && whole.body.empty()), "a failure carries no status or body");
    if (whole.error.empty()) {
        check(bytes.starts_with("HTTP/"), "a response had begins with HTTP/");
        const std::string_view statusLine = std::string_view(bytes).substr(0, bytes.find("\r\n"));
        const std::size_t space = statusLine.find(' ');
        check(whole.status == (space == std::string_view::npos ? 0 : zan::leadingInt(statusLine, space + 1)),
              "a response had gives the status of its status line");
    }
    check(sameResponse(whole, split), "the result does not depend on where the pieces split");

    Pieces chunkSizes(seed ^ 0x5a);
    const std::string encoded = chunked(bytes, chunkSizes);
    Pieces encodedPieces(seed + 1);
    const zan::HttpResponse decoded = readInPieces(encoded, std::size_t{1} << 20, &encodedPieces);
    check(decoded.error.empty() && decoded.status == 200 && decoded.body == bytes,
          "a chunked body comes back whole");
    if (!bytes.empty()) {
        Pieces again(seed + 1);
        check(readInPieces(encoded, bytes.size() - 1, &again).error == "response too large",
              "a chunked body one byte over the limit is refused");
    }
    return 0;
}

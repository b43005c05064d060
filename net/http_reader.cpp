#include "net/http_reader.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "core/ascii_text.h"

namespace zan {
namespace {

// The size at the start of a chunk line, read as strtoul reads base 16:
// leading white space, an optional sign and "0x", then hex digits up to the
// first other byte (a chunk extension after ";" is so ignored). A minus
// negates the size, as strtoul does, which leaves a non-zero one far past any
// limit. Sizes past 32 bits stay at the 32-bit maximum. Empty when the line
// holds no size at all.
std::optional<std::uint64_t> chunkSize(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && isCSpace(line[i])) ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
    // "0x" counts as a prefix only when a hex digit follows; otherwise the
    // size is the "0" alone.
    if (i + 2 < line.size() && line[i] == '0' && (line[i + 1] == 'x' || line[i + 1] == 'X') &&
        hexDigitValue(line[i + 2]) >= 0)
        i += 2;
    std::uint64_t size = 0;
    bool digits = false;
    for (; i < line.size() && hexDigitValue(line[i]) >= 0; ++i) {
        digits = true;
        size = std::min<std::uint64_t>(size * 16 + std::uint64_t(hexDigitValue(line[i])), UINT32_MAX);
    }
    if (!digits) return std::nullopt;
    return negative && size != 0 ? UINT32_MAX : size;
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

struct ContentLength {
    bool present = false;
    bool valid = true;
    std::uint64_t value = 0;
};

// The Content-Length of a response head (every line but the status line is
// looked at); several lines must agree and hold only digits.
ContentLength contentLength(std::string_view head) {
    ContentLength result;
    std::size_t lineStart = head.find("\r\n");
    while (lineStart != std::string_view::npos) {
        lineStart += 2;
        const std::size_t lineEnd = head.find("\r\n", lineStart);
        const std::string_view line = head.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || !equalsIgnoringAsciiCase(line.substr(0, colon), "content-length")) continue;
        const std::string_view digits = trimmed(line.substr(colon + 1));
        std::uint64_t value = 0;
        bool valid = !digits.empty();
        for (char c : digits) {
            if (c < '0' || c > '9') valid = false;
            value = std::min<std::uint64_t>(value * 10 + std::uint64_t(c - '0'), UINT64_MAX / 16);
        }
        if (!valid || (result.present && value != result.value)) result.valid = false;
        result.present = true;
        result.value = value;
    }
    return result;
}

}  // namespace

HttpResponseReader::HttpResponseReader(std::size_t maxBodyBytes) : maxBodyBytes_(maxBodyBytes) {}

void HttpResponseReader::fail(const char* error) {
    stage_ = Stage::failed;
    error_ = error;
    body_.clear();
}

bool HttpResponseReader::feed(std::string_view bytes) {
    while (!bytes.empty() && stage_ != Stage::complete && stage_ != Stage::failed) {
        switch (stage_) {
        case Stage::head:
            bytes = takeHead(bytes);
            break;
        case Stage::closeBody:
            if (!fitsLimit(bytes.size())) {
                fail("response too large");
                break;
            }
            body_.append(bytes);
            bytes = {};
            break;
        case Stage::sizedBody:
        case Stage::chunkData: {
            const std::size_t n = std::size_t(std::min<std::uint64_t>(bytes.size(), left_));
            if (!fitsLimit(n)) {
                fail("response too large");
                break;
            }
            body_.append(bytes.substr(0, n));
            bytes.remove_prefix(n);
            left_ -= n;
            if (left_ == 0) {
                stage_ = stage_ == Stage::sizedBody ? Stage::complete : Stage::chunkEnd;
                left_ = 2;  // the CR LF after chunk data
            }
            break;
        }
        case Stage::chunkEnd: {
            const std::size_t n = std::size_t(std::min<std::uint64_t>(bytes.size(), left_));
            bytes.remove_prefix(n);
            left_ -= n;
            if (left_ == 0) stage_ = Stage::chunkSize;
            break;
        }
        case Stage::chunkSize:
            bytes = takeChunkSize(bytes);
            break;
        case Stage::complete:
        case Stage::failed:
            break;
        }
    }
    return stage_ != Stage::complete && stage_ != Stage::failed;
}

std::string_view HttpResponseReader::takeHead(std::string_view bytes) {
    // The head is the text before the blank line; the same limit as the
    // body's bounds it. Up to three bytes at the end of what has come may be
    // the start of the blank line, so the head is known to be too long once
    // more than three bytes past the limit have come without it; the
    // verdict so does not depend on where the pieces split. For the same
    // reason a start that cannot become "HTTP/" fails as soon as it has come,
    // and the size is judged only once those five bytes have told.
    const std::size_t before = head_.size();
    head_.append(bytes);
    const std::size_t end = head_.find("\r\n\r\n", before >= 3 ? before - 3 : 0);
    const std::size_t headAtLeast =
        end != std::string::npos ? end : head_.size() - std::min<std::size_t>(head_.size(), 3);
    const std::size_t started = std::min<std::size_t>(head_.size(), 5);
    if (head_.compare(0, started, "HTTP/", started) != 0) {
        fail("malformed response");
    } else if (started == 5 && headAtLeast > maxBodyBytes_) {
        fail("response too large");
    } else if (end != std::string::npos) {
        head_.resize(end);
        startBody();
        return bytes.substr(end + 4 - before);
    }
    return {};
}

void HttpResponseReader::startBody() {
    if (head_.compare(0, 5, "HTTP/") != 0) return fail("malformed response");
    // The status follows the first space of the status line; a number
    // further down the head is no status.
    const std::string_view statusLine = std::string_view(head_).substr(0, head_.find("\r\n"));
    const std::size_t space = statusLine.find(' ');
    status_ = space == std::string_view::npos ? 0 : leadingInt(statusLine, space + 1);

    if (asciiLower(head_).find("transfer-encoding: chunked") != std::string::npos) {
        stage_ = Stage::chunkSize;
        return;
    }
    const ContentLength length = contentLength(head_);
    if (!length.valid) return fail("malformed response");
    if (!length.present) {
        stage_ = Stage::closeBody;
        return;
    }
    if (length.value > maxBodyBytes_) return fail("response too large");
    body_.reserve(std::size_t(length.value));
    left_ = length.value;
    stage_ = left_ == 0 ? Stage::complete : Stage::sizedBody;
}

std::string_view HttpResponseReader::takeChunkSize(std::string_view bytes) {
    // The line ends at the first CR LF; a CR or LF alone belongs to the line.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        line_ += bytes[i];
        if (line_.size() >= 2 && line_.compare(line_.size() - 2, 2, "\r\n") == 0) {
            const std::optional<std::uint64_t> size = chunkSize(line_);
            line_.clear();
            if (!size) {
                fail("malformed response");
            } else if (!fitsLimit(*size)) {
                fail("response too large");
            } else {
                left_ = *size;
                stage_ = left_ == 0 ? Stage::complete : Stage::chunkData;
            }
            return bytes.substr(i + 1);
        }
        if (line_.size() > maxBodyBytes_) {
            fail("response too large");
            return {};
        }
    }
    return {};
}

HttpResponse HttpResponseReader::finish(bool closedByServer) {
    HttpResponse response;
    switch (stage_) {
    case Stage::failed:
        response.error = error_;
        return response;
    case Stage::head:
        response.error = "malformed response";
        return response;
    case Stage::closeBody:
        if (!closedByServer) {
            response.error = "incomplete response";
            return response;
        }
        break;
    case Stage::complete:
        break;
    default:
        response.error = "incomplete response";
        return response;
    }
    response.status = status_;
    response.body = std::move(body_);
    return response;
}

}  // namespace zan

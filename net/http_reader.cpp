#include "net/http_reader.h"

#include <algorithm>
#include <climits>
#include <optional>

namespace zan {
namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string lowerAscii(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return lowerAscii(c); });
    return lower;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The hexadecimal size at the start of a chunk line; anything after the
// digits (a chunk extension) is ignored, no digits read as 0, and sizes past
// 32 bits stay at the 32-bit maximum.
std::uint64_t chunkSize(std::string_view line) {
    std::uint64_t size = 0;
    for (char c : line) {
        const int digit = hexDigit(c);
        if (digit < 0) break;
        size = std::min<std::uint64_t>(size * 16 + std::uint64_t(digit), UINT32_MAX);
    }
    return size;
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
        if (colon == std::string_view::npos || lowerAscii(line.substr(0, colon)) != "content-length") continue;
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

int leadingInt(std::string_view text, std::size_t from) {
    std::size_t i = from;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<long long>(value * 10 + (text[i] - '0'), 1LL + INT_MAX);
    value = negative ? -value : value;
    return int(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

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
    const std::size_t before = head_.size();
    head_.append(bytes);
    const std::size_t end = head_.find("\r\n\r\n", before >= 3 ? before - 3 : 0);
    if (end == std::string::npos) {
        if (head_.size() >= 5 && head_.compare(0, 5, "HTTP/") != 0)
            fail("malformed response");
        else if (head_.size() > maxBodyBytes_)
            fail("response too large");
        return {};
    }
    head_.resize(end);
    startBody();
    return bytes.substr(end + 4 - before);
}

void HttpResponseReader::startBody() {
    if (head_.compare(0, 5, "HTTP/") != 0) return fail("malformed response");
    // The status follows the first space of the status line; a number
    // further down the head is no status.
    const std::string_view statusLine = std::string_view(head_).substr(0, head_.find("\r\n"));
    const std::size_t space = statusLine.find(' ');
    status_ = space == std::string_view::npos ? 0 : leadingInt(statusLine, space + 1);

    if (lowerAscii(head_).find("transfer-encoding: chunked") != std::string::npos) {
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
            left_ = chunkSize(line_);
            line_.clear();
            stage_ = left_ == 0 ? Stage::complete : Stage::chunkData;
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

/*
 * Cuts the query off a request target and checks the rest segment by segment; one bad segment
 * turns the whole result into "".
 */
#include "tools/web_files.h"

#include <algorithm>

namespace gameserver {

namespace {

// '%' is not accepted, so a percent-encoded target is rejected, not decoded.
bool segmentChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

}  // namespace

std::string webFilePath(const std::string& target) {
    const std::string path = target.substr(0, target.find('?'));
    if (path.size() < 2 || path[0] != '/') return {};
    std::size_t begin = 1;
    // `<=` lets a trailing slash be seen: for "/a/" begin reaches 3, the size, and the empty last
    // segment rejects the target.
    while (begin <= path.size()) {
        const std::size_t end = std::min(path.find('/', begin), path.size());
        const std::string segment = path.substr(begin, end - begin);
        if (segment.empty() || segment == "." || segment == "..") return {};
        for (char c : segment)
            if (!segmentChar(c)) return {};
        begin = end + 1;
    }
    return path.substr(1);
}

}  // namespace gameserver

#pragma once
// Exact comparison of the part records that the two readers of a game
// message give (JSON values compare with their own ==, which is as exact).
// Used by the reader's test and its fuzz target.
#include <vector>

#include "client/world/snapshot.h"

namespace readercheck {

inline bool sameParts(const std::vector<DrawPart>& a, const std::vector<DrawPart>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!::samePart(a[i], b[i])) return false;
    return true;
}

}  // namespace readercheck

#pragma once
// Exact comparison of what the two readers of a game message give: JSON
// values and part records (samePart) alike, numbers compared bit for bit
// (so NaN equals NaN and 0 differs from -0). Used by the reader's test and
// its fuzz target.
#include <cstring>
#include <vector>

#include "client/world/snapshot.h"
#include "core/json.h"

namespace readercheck {

inline bool sameNumber(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

inline bool sameJson(const zan::Json& a, const zan::Json& b) {
    if (a.index() != b.index()) return false;
    switch (a.index()) {
    case 1: return a.boolean() == b.boolean();
    case 2: return sameNumber(a.num(), b.num());
    case 3: return a.str() == b.str();
    case 4: {
        const zan::Json::Array &x = a.array(), &y = b.array();
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (!sameJson(x[i], y[i])) return false;
        return true;
    }
    case 5: {
        const zan::Json::Object &x = a.object(), &y = b.object();
        if (x.size() != y.size()) return false;
        for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
            if (i->first != j->first || !sameJson(i->second, j->second)) return false;
        return true;
    }
    default: return true;
    }
}

inline bool sameParts(const std::vector<DrawPart>& a, const std::vector<DrawPart>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!::samePart(a[i], b[i])) return false;
    return true;
}

}  // namespace readercheck

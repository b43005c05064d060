#pragma once
// Linear-time plain substring search for the string library: string.find
// with a plain pattern (its fourth argument true, or a pattern without
// special characters) and string.split with a separator of two or more
// bytes. Luau's own versions compare the whole needle at every place its
// first byte occurs, which makes a long needle quadratic: one call could
// run far past any time budget.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/luau_api.h"

namespace zan {

// Knuth-Morris-Pratt search: never looks at a byte of the haystack twice
// once it has matched part of the needle, and skips with memchr to the next
// place the needle's first byte occurs.
class PlainSearch {
public:
    explicit PlainSearch(std::string_view needle);

    // The offset of the first occurrence of the needle that starts at or
    // after `from`, or std::string_view::npos. An empty needle is found at
    // `from` while that lies within the haystack or at its end.
    std::size_t find(std::string_view haystack, std::size_t from) const;

private:
    std::string_view needle_;
    // For each prefix of the needle, the length of its longest proper
    // prefix that is also its suffix (strings are shorter than 4 GiB).
    std::vector<std::uint32_t> border_;
};

// Replaces find and split in the string library with versions that search
// plain needles with PlainSearch; every other call goes to Luau's own.
// Call before the library is made read-only.
void replacePlainSearches(lua_State* L);

}  // namespace zan

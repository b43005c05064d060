/*
 * Collects the code points decodeEach emits, reserving one slot per byte because each uses up at
 * least one.
 */
#include "client/draw/font.h"

namespace mazeHud::font {

std::vector<int> decode(std::string_view text) {
    std::vector<int> codePoints;
    codePoints.reserve(text.size());
    decodeEach(text, [&codePoints](int codePoint, std::size_t, std::size_t) { codePoints.push_back(codePoint); });
    return codePoints;
}

}  // namespace mazeHud::font

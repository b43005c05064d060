/*
 * Turns UTF-8 text into code points from 32 to 255, with '?' for whatever falls outside, so a
 * three-byte character such as the euro sign gives three '?', one per byte.
 */
#include "draw/font.h"

namespace mazeHud::font {

std::vector<int> decode(std::string_view text) {
    constexpr int kUnknown = '?';
    std::vector<int> codePoints;
    codePoints.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0xC0 && byte <= 0xDF) {
            if (i + 1 == text.size()) {
                codePoints.push_back(kUnknown);
                continue;
            }
            // The second byte is taken whatever it is, continuation byte or not.
            const auto next = static_cast<unsigned char>(text[++i]);
            // Five bits of the lead and six of the next: 0xC3 0xA9 gives 3 * 64 + 41 = 233.
            const int codePoint = ((byte & 0x1F) << 6) | (next & 0x3F);
            codePoints.push_back(codePoint >= 32 && codePoint <= 255 ? codePoint : kUnknown);
        } else if (byte >= 32 && byte <= 127) {
            codePoints.push_back(byte);
        } else {
            codePoints.push_back(kUnknown);
        }
    }
    return codePoints;
}

}  // namespace mazeHud::font

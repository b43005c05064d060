#include "client/hud/wrap_chat.h"

#include <algorithm>
#include <cstddef>

#include "client/draw/primitives.h"

namespace social {

namespace {

bool isContinuation(char byte) {
    const auto value = static_cast<unsigned char>(byte);
    return value >= 0x80 && value <= 0xBF;
}

// The end of the character that starts at `start`.
std::size_t characterEnd(std::string_view text, std::size_t start) {
    std::size_t end = start + 1;
    while (end < text.size() && isContinuation(text[end])) ++end;
    return end;
}

// Bytes measured for one line: every glyph is at least a pixel wide and a
// character takes at most 4 bytes, so a line that fits never needs more.
std::size_t measuredBytes(int maxWidth) {
    return static_cast<std::size_t>(std::max(maxWidth, 0)) * 4 + 8;
}

constexpr std::size_t kFirstSpan = 64;

}  // namespace

int styleSize(TextStyle style) {
    switch (style) {
    case TextStyle::Small: return 12;
    case TextStyle::Label: return 16;
    case TextStyle::Large: return 24;
    }
    return 24;
}

std::vector<std::string_view> wrapChat(std::string_view text, int maxWidth, TextStyle style, bool* cut) {
    std::vector<std::string_view> lines;
    std::string_view rest = text;
    while (!rest.empty() && lines.size() < kMaxWrappedLines) {
        // Measured in a window that doubles while the whole of it fits, so a
        // line costs about its own length.
        std::size_t span = kFirstSpan;
        std::size_t fit = 0;
        std::size_t lastSpace = 0;  // an inner space of the fitting prefix; 0 for none
        for (;;) {
            const std::string_view window = rest.substr(0, span);
            const std::vector<double> widths = mazeHud::prefixWidths(window, styleSize(style));
            fit = characterEnd(rest, 0);
            lastSpace = 0;
            while (fit < window.size()) {
                const std::size_t next = characterEnd(window, fit);
                if (widths[next] > maxWidth) break;
                if (window[fit] == ' ') lastSpace = fit;
                fit = next;
            }
            if (fit < window.size() || window.size() == rest.size() || span >= measuredBytes(maxWidth)) break;
            span *= 2;
        }
        if (fit >= rest.size()) {
            lines.push_back(rest);
            rest = {};
            break;
        }
        const std::size_t lineEnd = lastSpace > 0 ? lastSpace : fit;
        lines.push_back(rest.substr(0, lineEnd));
        rest.remove_prefix(lineEnd);
        rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    }
    if (cut) *cut = !rest.empty();
    return lines;
}

}  // namespace social

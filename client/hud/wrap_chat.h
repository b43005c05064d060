#pragma once
// Line breaking of chat lines, bubbles and dialog texts, in the overlays'
// text styles.
#include <string_view>
#include <vector>

namespace social {

// The overlays' text styles.
enum class TextStyle {
    Small,  // 12 px regular
    Label,  // 16 px semibold
    Large,  // 24 px semibold
};

// The pixel size of an overlay text style.
int styleSize(TextStyle style);

// Most lines one text wraps to; the rest of the text is not shown.
constexpr std::size_t kMaxWrappedLines = 20;

// Splits text into lines no wider than maxWidth pixels in the style, views
// into text: each line is the longest run of whole characters that fits
// (never less than one character), ended before its last inner space when
// it has one; the spaces after a break are skipped. At most kMaxWrappedLines
// lines; cut is set when text was left over. Time grows with the shown part
// of the text only, never with the whole of a huge text. Needs the OpenGL
// context (the font atlases).
std::vector<std::string_view> wrapChat(std::string_view text, int maxWidth, TextStyle style, bool* cut = nullptr);

}  // namespace social

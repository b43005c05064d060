#pragma once
// Line breaking of chat lines, bubbles and dialog texts, in the overlays'
// text styles: 1 = 12 px regular, 2 = 16 px semibold, 3 = 24 px semibold.
#include <string_view>
#include <vector>

namespace social {

// The pixel size of an overlay text style.
int styleSize(int style);

// Most lines one text wraps to; the rest of the text is not shown.
constexpr std::size_t kMaxWrappedLines = 20;

// Splits text into lines no wider than maxWidth pixels in the style, views
// into text: each line is the longest run of whole characters that fits
// (never less than one character), ended before its last inner space when
// it has one; the spaces after a break are skipped. At most kMaxWrappedLines
// lines; cut is set when text was left over. Time grows with the shown part
// of the text only, never with the whole of a huge text. Needs the OpenGL
// context (the font atlases).
std::vector<std::string_view> wrapChat(std::string_view text, int maxWidth, int style, bool* cut = nullptr);

}  // namespace social

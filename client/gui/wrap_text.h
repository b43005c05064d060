#pragma once
// Line breaking of GUI text.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "client/draw/pen.h"

namespace guiclient {

// Breaks UTF-8 text into lines no wider than maxWidth (measured with the pen)
// where it can; never returns an empty list, though a line may be empty.
// The text is cut into paragraphs at every "\n" (a trailing "\n" gives an
// empty last line). Without wrap each paragraph is one line. With wrap a
// paragraph is filled greedily word by word, words being what lies between
// single spaces (so runs of spaces survive inside a line): a word that does
// not fit behind the line starts the next line without the space before it
// and stays whole there, however wide; a line that is too wide at the start
// of a paragraph is cut into its longest byte prefixes that fit (of at least
// 2 bytes, else 1, and never the whole line), which can split a two-byte
// character. Spaces at the start of a paragraph are dropped. Linear in the
// length of the text.
std::vector<std::string> wrapText(std::string_view text, const Pen& pen, double maxWidth, bool wrap);

// The first lines of the same, stopping once more than maxLines lines are
// out: for a caller that only asks whether the text fits that many lines,
// so that the rest of a long text costs nothing.
std::vector<std::string> wrapText(std::string_view text, const Pen& pen, double maxWidth, bool wrap,
                                  std::size_t maxLines);

}  // namespace guiclient

#pragma once
// Greedy line breaking of GUI text one line at a time, resumable from the
// start of any line it has given: a caller can keep where a few lines start
// and break again from there, instead of keeping every line of a long text.
#include <cstddef>
#include <string_view>

#include "client/draw/pen.h"
#include "client/gui/text_meter.h"

namespace guiclient {

// Where a line begins: all the breaking needs to go on from there. Bytes
// are offsets into the text.
struct LineStart {
    std::size_t at = 0;            // where the line's breaking resumes
    std::size_t paragraphEnd = 0;  // the "\n" that ends its paragraph, or the text's end
    std::size_t wordEnd = 0;       // the end of the first word from `at` (wrapping only)
    // The line begins with a word that did not fit behind the line before:
    // it stays whole however wide. Otherwise a first word that is too wide
    // is cut.
    bool carried = false;
};

// One line: the bytes [start, end) of the text.
struct LinePiece {
    std::size_t start = 0, end = 0;
};

// Breaks a text into lines as wrapText (client/gui/wrap_text.h) describes,
// one at a time. Keeps a view of the text, which must outlive it and stay
// unchanged. Each line costs its own bytes and a little past them: of the
// word that did not fit, as much as the width holds; two bytes past a cut.
// Nothing is kept between lines but the measure's room.
class LineBreaker {
public:
    LineBreaker(std::string_view text, const Pen& pen, double maxWidth, bool wrap);

    // The start of the first line.
    LineStart first() const { return paragraphStart(0); }
    // The start of the paragraph that begins at the byte `at` (at 0 or just
    // after a "\n"; past the last line when beyond the text's end).
    LineStart paragraphStart(std::size_t at) const;
    // Whether `from` lies past the last line.
    bool done(const LineStart& from) const { return from.at > text_.size(); }
    // The line that begins at `from` (not done); `from` becomes the start
    // of the line after it.
    LinePiece next(LineStart& from);

    std::string_view text() const { return text_; }
    // Whether the lines are wrapped; else each paragraph is one line.
    bool wraps() const { return wrap_; }

private:
    // The length of the longest prefix of the meter's [start, end) to cut
    // off (at least 2 bytes that fit, else 1), or 0 when the piece fits or
    // is one byte.
    std::size_t cutLength(std::size_t start, std::size_t end);

    std::string_view text_;
    Pen pen_;
    double maxWidth_;
    bool wrap_;
    TextMeter meter_;
    // The meter measures the text's bytes [meterStart_, meterEnd_): from a
    // line's start to its paragraph's end.
    std::size_t meterStart_ = 0, meterEnd_ = std::string_view::npos;
};

}  // namespace guiclient

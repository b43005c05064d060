#pragma once
// Widths of the pieces of one text in constant time each, decoding the text
// once, only as far as the pieces asked for reach: what line breaking needs
// to stay linear in the length of the text, however many candidate lines it
// measures, and to stop early at no cost for the rest.
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "client/draw/pen.h"

namespace guiclient {

class TextMeter {
public:
    // The text must outlive the meter (or its next restart).
    TextMeter(std::string_view text, const Pen& pen);

    // Measures another text from now on, keeping the room the widths took
    // unless it was large.
    void restart(std::string_view text);

    // pen.width(text.substr(start, end - start)) for start <= end <= size.
    double width(std::size_t start, std::size_t end);
    // width(start, end) <= maxWidth, decoding no further than the first
    // character past maxWidth: a word of megabytes that does not fit behind
    // a line is measured only as far as the line's width.
    bool fits(std::size_t start, std::size_t end, double maxWidth);

private:
    // Decodes the whole text until the widths of its starts up to `end` are known.
    void decodeWholeTo(std::size_t end);
    // Decodes the other way round every run that begins at or before `start`.
    void decodeShiftedFrom(std::size_t start);
    // The byte count of the decoder's unit at `at` and the advance of its code point.
    std::pair<std::size_t, double> unitAt(std::size_t at) const;

    // The decoder pairs a lead byte 0xC0..0xDF with the byte after it, so a
    // piece that starts on the second byte of a pair decodes differently from
    // the whole text until the run of lead bytes ends: there it pairs them
    // the other way round. `whole` holds the widths of every start of the
    // text (a start that cuts a pair shows its lead byte alone); `shifted`
    // holds the same for pieces decoded the other way round, from the
    // second byte of the run's first pair to one byte past the run's end,
    // after which both decodings agree.
    std::string_view text_;
    Pen pen_;
    double unknownAdvance_;
    std::vector<double> whole_;
    std::vector<bool> pairSecond_;     // the byte is the second of a pair in the whole text's decoding
    std::vector<double> shifted_;
    std::vector<std::size_t> rejoin_;  // for a start inside a pair: where the decodings agree again
    std::size_t shiftedDone_ = 0;      // every run beginning before this has been decoded the other way
};

}  // namespace guiclient

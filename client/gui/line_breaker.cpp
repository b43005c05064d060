#include "client/gui/line_breaker.h"

namespace guiclient {

namespace {

// The meter goes on over a paragraph from one line to the next while its
// lines start within this many bytes of where it began, so that the bytes
// a line is measured past are not decoded again for the next line; past
// that it starts over at the line, which keeps its room small.
constexpr std::size_t kMeterReach = 4096;

// The end of the word that begins at `start` of the paragraph: the next
// single space, or the paragraph's end.
std::size_t wordEndFrom(std::string_view paragraph, std::size_t start) {
    const std::size_t space = paragraph.find(' ', start);
    return space == std::string_view::npos ? paragraph.size() : space;
}

}  // namespace

LineBreaker::LineBreaker(std::string_view text, const Pen& pen, double maxWidth, bool wrap)
    : text_(text), pen_(pen), maxWidth_(maxWidth), wrap_(wrap), meter_({}, pen) {}

LineStart LineBreaker::paragraphStart(std::size_t at) const {
    if (at > text_.size()) return {at, at, at, false};
    const std::size_t newline = text_.find('\n', at);
    const std::size_t end = newline == std::string_view::npos ? text_.size() : newline;
    // The word is looked for inside the paragraph only: a text of many short
    // paragraphs must not be searched to its end from each of them.
    const std::size_t wordEnd = wrap_ ? at + wordEndFrom(text_.substr(at, end - at), 0) : end;
    return {at, end, wordEnd, false};
}

// Widths of prefixes ending on a character's end only grow with the length,
// and of two neighbouring ends at least one is a character's end, so two
// misses in a row end the search and show that the whole piece is too wide.
// The search thus reads at most two bytes past the prefix it cuts (or to the
// end of a piece that fits).
std::size_t LineBreaker::cutLength(std::size_t start, std::size_t end) {
    const std::size_t length = end - start;
    if (length < 2) return 0;
    std::size_t best = 1;
    int missesInRow = 0;
    for (std::size_t tried = 2; tried <= length && missesInRow < 2; ++tried) {
        if (meter_.width(start, start + tried) > maxWidth_) {
            ++missesInRow;
        } else if (tried == length) {
            return 0;
        } else {
            best = tried;
            missesInRow = 0;
        }
    }
    return best;
}

LinePiece LineBreaker::next(LineStart& from) {
    const std::size_t at = from.at;
    if (!wrap_) {
        const LinePiece line{at, from.paragraphEnd};
        from = paragraphStart(from.paragraphEnd + 1);
        return line;
    }
    // The current line is the piece [lineStart, lineEnd) of what is left of
    // the paragraph, and a candidate line is the current line with the space
    // and word after it, so every width is a piece's width.
    const std::string_view rest = text_.substr(at, from.paragraphEnd - at);
    if (from.paragraphEnd != meterEnd_ || at < meterStart_ || at - meterStart_ > kMeterReach) {
        meter_.restart(rest);
        meterStart_ = at;
        meterEnd_ = from.paragraphEnd;
    }
    // Where the line begins in the meter's text.
    const std::size_t base = at - meterStart_;
    std::size_t wordStart = 0, wordEnd = from.wordEnd - at;
    std::size_t lineStart = 0, lineEnd = 0;
    bool empty = true;
    bool firstWord = true;
    for (;;) {
        if (empty) {
            // An empty line takes the word without a space; a word that
            // begins the paragraph (or what is left of a cut one) is cut
            // while it is too wide, one line at a time.
            lineStart = wordStart;
            lineEnd = wordEnd;
            empty = lineStart == lineEnd;
            const std::size_t cut =
                empty || (firstWord && from.carried) ? 0 : cutLength(base + lineStart, base + lineEnd);
            if (cut > 0) {
                from = {at + lineStart + cut, from.paragraphEnd, at + lineEnd, false};
                return {at + lineStart, at + lineStart + cut};
            }
        } else if (meter_.fits(base + lineStart, base + wordEnd, maxWidth_)) {
            lineEnd = wordEnd;
        } else {
            // The word begins the next line whole; an empty word leaves
            // that line empty, to take the word after it.
            from = {at + wordStart, from.paragraphEnd, at + wordEnd, wordStart != wordEnd};
            return {at + lineStart, at + lineEnd};
        }
        firstWord = false;
        if (wordEnd == rest.size()) {
            const LinePiece line{at + lineStart, at + lineEnd};
            from = paragraphStart(from.paragraphEnd + 1);
            return line;
        }
        wordStart = wordEnd + 1;
        wordEnd = wordEndFrom(rest, wordStart);
    }
}

}  // namespace guiclient

#include "client/gui/wrap_text.h"

#include <limits>

#include "client/gui/text_meter.h"

namespace guiclient {

namespace {

// Fills lines from one paragraph. The current line is always one piece
// [lineStart, lineEnd) of the paragraph, and a candidate line is the current
// line with the space and word after it, so every width is a piece's width.
class ParagraphFiller {
public:
    ParagraphFiller(std::string_view paragraph, const Pen& pen, double maxWidth, std::vector<std::string>& lines,
                    std::size_t maxLines)
        : text_(paragraph), meter_(paragraph, pen), maxWidth_(maxWidth), lines_(lines), maxLines_(maxLines) {}

    void fill() {
        std::size_t wordStart = 0;
        while (lines_.size() <= maxLines_) {
            const std::size_t space = text_.find(' ', wordStart);
            const std::size_t wordEnd = space == std::string_view::npos ? text_.size() : space;
            addWord(wordStart, wordEnd);
            if (space == std::string_view::npos) break;
            wordStart = space + 1;
        }
        if (lines_.size() <= maxLines_) emit(lineStart_, lineEnd_);
    }

private:
    void addWord(std::size_t wordStart, std::size_t wordEnd) {
        if (empty_) {
            lineStart_ = wordStart;
            lineEnd_ = wordEnd;
            empty_ = lineStart_ == lineEnd_;
            cutWhileTooWide();
            return;
        }
        // The candidate is the line, one space and the word: the piece up to
        // the word's end. One that fits is not too wide, so nothing is cut.
        if (meter_.width(lineStart_, wordEnd) <= maxWidth_) {
            lineEnd_ = wordEnd;
            return;
        }
        emit(lineStart_, lineEnd_);
        lineStart_ = wordStart;
        lineEnd_ = wordEnd;
        empty_ = lineStart_ == lineEnd_;
    }

    // Emits the longest prefixes that fit while the line is too wide and
    // holds at least 2 bytes. Widths of prefixes ending on a character's end
    // only grow with the length, and of two neighbouring ends at least one is
    // a character's end, so two misses in a row end the search and show that
    // the whole line is too wide. Each search thus reads at most two bytes
    // past the prefix it emits (or to the end of a line that fits), which
    // keeps the paragraph linear and a long line measured only as far as
    // the lines taken from it. Only a line's first word is searched so: a
    // line grown by words that fit is never too wide, and searching it again
    // after every word would cost the square of its length.
    void cutWhileTooWide() {
        while (lineEnd_ - lineStart_ >= 2 && lines_.size() <= maxLines_) {
            const std::size_t length = lineEnd_ - lineStart_;
            std::size_t best = 1;
            int missesInRow = 0;
            bool fits = false;
            for (std::size_t tried = 2; tried <= length && missesInRow < 2; ++tried) {
                if (meter_.width(lineStart_, lineStart_ + tried) > maxWidth_) {
                    ++missesInRow;
                } else if (tried == length) {
                    fits = true;
                } else {
                    best = tried;
                    missesInRow = 0;
                }
            }
            if (fits) break;
            emit(lineStart_, lineStart_ + best);
            lineStart_ += best;
        }
        empty_ = lineStart_ == lineEnd_;
    }

    void emit(std::size_t start, std::size_t end) { lines_.emplace_back(text_.substr(start, end - start)); }

    std::string_view text_;
    TextMeter meter_;
    double maxWidth_;
    std::vector<std::string>& lines_;
    std::size_t maxLines_;
    std::size_t lineStart_ = 0, lineEnd_ = 0;
    bool empty_ = true;
};

}  // namespace

std::vector<std::string> wrapText(std::string_view text, const Pen& pen, double maxWidth, bool wrap) {
    return wrapText(text, pen, maxWidth, wrap, std::numeric_limits<std::size_t>::max() - 1);
}

std::vector<std::string> wrapText(std::string_view text, const Pen& pen, double maxWidth, bool wrap,
                                  std::size_t maxLines) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (lines.size() <= maxLines) {
        const std::size_t newline = text.find('\n', start);
        const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
        const std::string_view paragraph = text.substr(start, end - start);
        if (wrap) ParagraphFiller(paragraph, pen, maxWidth, lines, maxLines).fill();
        else lines.emplace_back(paragraph);
        if (newline == std::string_view::npos) break;
        start = newline + 1;
    }
    return lines;
}

}  // namespace guiclient

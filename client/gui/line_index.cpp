#include "client/gui/line_index.h"

#include <algorithm>
#include <iterator>

namespace guiclient {

namespace {

// A line start is noted once this many bytes of the text lie between it and
// the one noted before: finding a line breaks again at most this much
// before it, and the index of a text takes some hundredth of its size.
constexpr std::size_t kEntrySpacing = 4096;

}  // namespace

void LineIndex::reset(std::string_view text, const Pen& pen, double maxWidth, bool wrap) {
    breaker_.emplace(text, pen, maxWidth, wrap);
    next_ = breaker_->first();
    entries_.assign(1, Entry{0, next_});
    counted_ = 0;
}

void LineIndex::advance(std::size_t bytes) {
    const std::size_t from = next_.at;
    while (!breaker_->done(next_) && next_.at - from < bytes) {
        if (breaker_->wraps()) passLine();
        else passParagraphs();
    }
}

void LineIndex::passLine() {
    breaker_->next(next_);
    ++counted_;
    if (!breaker_->done(next_) && next_.at - entries_.back().start.at >= kEntrySpacing)
        entries_.push_back({counted_, next_});
}

// A text of millions of short lines is counted at the speed of reading it,
// not of breaking it line by line.
void LineIndex::passParagraphs() {
    const std::string_view text = breaker_->text();
    const std::size_t noteFrom = std::max(entries_.back().start.at + kEntrySpacing, next_.at + 1);
    const std::size_t newline = noteFrom - 1 < text.size() ? text.find('\n', noteFrom - 1) : std::string_view::npos;
    const std::size_t to = newline == std::string_view::npos ? text.size() : newline + 1;
    counted_ += static_cast<std::size_t>(std::count(text.begin() + next_.at, text.begin() + to, '\n'));
    if (newline == std::string_view::npos) {
        ++counted_;  // the last line, which no newline ends
        next_ = breaker_->paragraphStart(text.size() + 1);
        return;
    }
    next_ = breaker_->paragraphStart(to);
    entries_.push_back({counted_, next_});
}

bool LineIndex::complete() const {
    return breaker_ && breaker_->done(next_);
}

std::vector<LinePiece> LineIndex::lines(std::size_t first, std::size_t end) {
    std::vector<LinePiece> pieces;
    if (first >= end) return pieces;
    pieces.reserve(end - first);
    const auto after = std::upper_bound(entries_.begin(), entries_.end(), first,
                                        [](std::size_t line, const Entry& entry) { return line < entry.line; });
    const Entry& entry = *std::prev(after);
    LineStart from = entry.start;
    for (std::size_t line = entry.line; line < end; ++line) {
        const LinePiece piece = breaker_->next(from);
        if (line >= first) pieces.push_back(piece);
    }
    return pieces;
}

}  // namespace guiclient

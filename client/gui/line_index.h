#pragma once
// Where the lines of a text start, noted sparsely while a pass breaks the
// text in steps of bounded size: a label keeps what it takes to find any of
// its lines quickly, not the lines themselves, and a long text is counted
// over several frames rather than in one.
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "client/draw/pen.h"
#include "client/gui/line_breaker.h"

namespace guiclient {

class LineIndex {
public:
    // Starts over for a text broken as LineBreaker breaks it; nothing is
    // broken yet. The text must stay unchanged, at the same place, while
    // the index is used.
    void reset(std::string_view text, const Pen& pen, double maxWidth, bool wrap);

    // After a reset: breaks on from where the pass stopped until the lines
    // passed hold at least `bytes` more bytes of the text or the text ends.
    void advance(std::size_t bytes);
    // All lines have been counted.
    bool complete() const;
    // The lines counted so far: all of them once complete, at least 1 then.
    std::size_t count() const { return counted_; }

    // The lines [first, end) (end at most count()), broken again from the
    // nearest noted start at or before `first`: what lies before them costs
    // at most some kilobytes of the text.
    std::vector<LinePiece> lines(std::size_t first, std::size_t end);

private:
    // Passes one line, noting its end when it is far enough from the last
    // noted start.
    void passLine();
    // Passes the unwrapped lines, each a paragraph, up to the next start to
    // note (or to the end), counting their newlines at once.
    void passParagraphs();

    // A line's number and where it starts.
    struct Entry {
        std::size_t line = 0;
        LineStart start;
    };

    std::optional<LineBreaker> breaker_;
    std::vector<Entry> entries_;  // in order; the first is line 0
    LineStart next_;              // where the pass goes on
    std::size_t counted_ = 0;
};

}  // namespace guiclient

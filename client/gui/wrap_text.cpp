/*
 * Turns a text into a list of strings by asking a LineBreaker for one piece after another and
 * copying each out.
 */
#include "client/gui/wrap_text.h"

#include <limits>

#include "client/gui/line_breaker.h"

namespace guiclient {

std::vector<std::string> wrapText(std::string_view text, const Pen& pen, double maxWidth, bool wrap) {
    // No list reaches this limit, so only the breaker ends the loop.
    return wrapText(text, pen, maxWidth, wrap, std::numeric_limits<std::size_t>::max() - 1);
}

std::vector<std::string> wrapText(std::string_view text, const Pen& pen, double maxWidth, bool wrap,
                                  std::size_t maxLines) {
    std::vector<std::string> lines;
    LineBreaker breaker(text, pen, maxWidth, wrap);
    // With maxLines 2 a long text gives 3 lines.
    for (LineStart from = breaker.first(); !breaker.done(from) && lines.size() <= maxLines;) {
        const LinePiece line = breaker.next(from);
        lines.emplace_back(text.substr(line.start, line.end - line.start));
    }
    return lines;
}

}  // namespace guiclient

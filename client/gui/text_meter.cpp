#include "client/gui/text_meter.h"

namespace guiclient {

namespace {

constexpr int kUnknown = '?';

bool isPairLead(unsigned char byte) {
    return byte >= 0xC0 && byte <= 0xDF;
}

// The decoder's code point for a lead byte and the byte after it.
int pairCodePoint(unsigned char lead, unsigned char next) {
    const int codePoint = ((lead & 0x1F) << 6) | (next & 0x3F);
    return codePoint >= 32 && codePoint <= 255 ? codePoint : kUnknown;
}

int singleCodePoint(unsigned char byte) {
    return byte >= 32 && byte <= 127 ? byte : kUnknown;
}

// Decodes text from `from` as the decoder would decode that piece, writing
// into widths[j] the width of text[from, j) for every j it passes, until it
// reaches a unit boundary for which stop(j) holds (or the end); returns it.
template <typename Stop>
std::size_t decodeWidths(std::string_view text, const Pen& pen, std::size_t from, std::vector<double>& widths,
                         Stop&& stop) {
    const double unknown = advance(pen, kUnknown);
    std::size_t j = from;
    widths[j] = 0;
    while (j < text.size()) {
        const auto byte = static_cast<unsigned char>(text[j]);
        if (isPairLead(byte) && j + 1 < text.size()) {
            widths[j + 1] = widths[j] + unknown;  // a piece ending here shows the lead byte alone
            widths[j + 2] = widths[j] + advance(pen, pairCodePoint(byte, static_cast<unsigned char>(text[j + 1])));
            j += 2;
        } else {
            widths[j + 1] = widths[j] + advance(pen, singleCodePoint(byte));
            j += 1;
        }
        if (stop(j)) break;
    }
    return j;
}

}  // namespace

TextMeter::TextMeter(std::string_view text, const Pen& pen)
    : whole_(text.size() + 1), shifted_(text.size() + 1), rejoin_(text.size() + 1), pairSecond_(text.size() + 1) {
    std::size_t previous = 0;
    decodeWidths(text, pen, 0, whole_, [&](std::size_t j) {
        if (j - previous == 2) pairSecond_[j - 1] = true;
        previous = j;
        return false;
    });
    // Each run of starts inside pairs is decoded once, from its first start,
    // up to the first boundary both decodings share.
    for (std::size_t start = 0; start < text.size(); ++start) {
        if (!pairSecond_[start]) continue;
        const std::size_t rejoin =
            decodeWidths(text, pen, start, shifted_, [this](std::size_t j) { return !pairSecond_[j]; });
        for (std::size_t s = start; s < rejoin; ++s) rejoin_[s] = rejoin;
        // The whole decoding's starts inside pairs up to there all begin
        // units of this decoding, so their widths are differences in it.
        start = rejoin;
    }
}

double TextMeter::width(std::size_t start, std::size_t end) const {
    if (end <= start) return 0;
    if (!pairSecond_[start]) return whole_[end] - whole_[start];
    const std::size_t rejoin = rejoin_[start];
    if (end <= rejoin) return shifted_[end] - shifted_[start];
    return shifted_[rejoin] - shifted_[start] + whole_[end] - whole_[rejoin];
}

}  // namespace guiclient

#include "client/gui/text_meter.h"

#include <algorithm>

namespace guiclient {

namespace {

constexpr int kUnknown = '?';
// The widths of at most this many bytes keep their room between texts: a
// meter kept for a long time holds no more than a short line's worth.
constexpr std::size_t kKeptRoom = std::size_t(1) << 16;
// A piece that may not fit is decoded this many bytes at a time between
// looks at its width.
constexpr std::size_t kFitStep = 256;

bool isPairLead(unsigned char byte) {
    return byte >= 0xC0 && byte <= 0xDF;
}

}  // namespace

TextMeter::TextMeter(std::string_view text, const Pen& pen)
    : text_(text), pen_(pen), unknownAdvance_(advance(pen, kUnknown)), whole_{0.0}, pairSecond_{false} {}

void TextMeter::restart(std::string_view text) {
    text_ = text;
    if (whole_.capacity() > kKeptRoom || shifted_.capacity() > kKeptRoom) {
        whole_ = {};
        pairSecond_ = {};
        shifted_ = {};
        rejoin_ = {};
    }
    whole_.assign(1, 0.0);
    pairSecond_.assign(1, false);
    shifted_.clear();
    rejoin_.clear();
    shiftedDone_ = 0;
}

std::pair<std::size_t, double> TextMeter::unitAt(std::size_t at) const {
    const auto byte = static_cast<unsigned char>(text_[at]);
    if (isPairLead(byte) && at + 1 < text_.size()) {
        const auto next = static_cast<unsigned char>(text_[at + 1]);
        const int codePoint = ((byte & 0x1F) << 6) | (next & 0x3F);
        return {2, advance(pen_, codePoint >= 32 && codePoint <= 255 ? codePoint : kUnknown)};
    }
    return {1, advance(pen_, byte >= 32 && byte <= 127 ? byte : kUnknown)};
}

void TextMeter::decodeWholeTo(std::size_t end) {
    while (whole_.size() <= end) {
        const std::size_t at = whole_.size() - 1;
        const auto [length, unitAdvance] = unitAt(at);
        if (length == 2) {
            whole_.push_back(whole_[at] + unknownAdvance_);  // a piece ending here shows the lead byte alone
            pairSecond_.push_back(true);
        }
        whole_.push_back(whole_[at] + unitAdvance);
        pairSecond_.push_back(false);
    }
}

void TextMeter::decodeShiftedFrom(std::size_t start) {
    while (shiftedDone_ <= start) {
        const std::size_t first = shiftedDone_;
        decodeWholeTo(first + 1);
        if (!pairSecond_[first]) {
            ++shiftedDone_;
            continue;
        }
        // Decode from the run's first start inside a pair up to the first
        // boundary that both decodings share; every later start inside a
        // pair before it begins a unit of this decoding.
        if (shifted_.size() < first + 1) shifted_.resize(first + 1);
        shifted_[first] = 0;
        std::size_t j = first;
        do {
            const auto [length, unitAdvance] = unitAt(j);
            if (shifted_.size() < j + length + 1) shifted_.resize(j + length + 1);
            if (length == 2) shifted_[j + 1] = shifted_[j] + unknownAdvance_;
            shifted_[j + length] = shifted_[j] + unitAdvance;
            j += length;
            decodeWholeTo(std::min(j + 1, text_.size()));
        } while (j < text_.size() && pairSecond_[j]);
        if (rejoin_.size() < j) rejoin_.resize(j);
        for (std::size_t s = first; s < j; ++s) rejoin_[s] = j;
        shiftedDone_ = j + 1;
    }
}

double TextMeter::width(std::size_t start, std::size_t end) {
    if (end <= start) return 0;
    decodeWholeTo(end);
    if (!pairSecond_[start]) return whole_[end] - whole_[start];
    decodeShiftedFrom(start);
    const std::size_t rejoin = rejoin_[start];
    if (end <= rejoin) return shifted_[end] - shifted_[start];
    return shifted_[rejoin] - shifted_[start] + whole_[end] - whole_[rejoin];
}

// Widths up to the ends of characters only grow with the end, so the first
// such end past the limit before `end` shows that the piece does not fit.
// A start inside a pair is decoded the other way round: measured whole.
bool TextMeter::fits(std::size_t start, std::size_t end, double maxWidth) {
    if (end <= start) return 0 <= maxWidth;
    decodeWholeTo(start);
    if (pairSecond_[start]) return width(start, end) <= maxWidth;
    while (whole_.size() <= end) {
        decodeWholeTo(std::min(end, whole_.size() - 1 + kFitStep));
        const std::size_t reached = whole_.size() - 1;  // the end of the character decoded last
        if (reached <= end && whole_[reached] - whole_[start] > maxWidth) return false;
    }
    return whole_[end] - whole_[start] <= maxWidth;
}

}  // namespace guiclient

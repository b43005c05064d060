#pragma once
// The overlay's geometry for one window size, shared by its drawing and its
// hit tests so that both always agree.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "client/hud/hud_records.h"

namespace social::layout {

constexpr Box kMenuButton{10, 10, 36, 36};
constexpr Box kChatButton{52, 10, 36, 36};
constexpr int kRowHeight = 26;
constexpr int kStatWidth = 58;
constexpr int kToastSpacing = 80;

inline int maxStats(const std::vector<Entry>& players) {
    std::size_t most = 0;
    for (const Entry& entry : players) most = std::max(most, entry.stats.size());
    return static_cast<int>(std::min<std::size_t>(most, 1000));
}

// The player list: its width V, left edge L and row tops.
struct List {
    int windowWidth, stats, width, left;
    List(const std::vector<Entry>& players, int w)
        : windowWidth(w), stats(maxStats(players)), width(190 + kStatWidth * stats), left(w - width - 10) {}
    int column(int j) const { return windowWidth - 6 - kStatWidth * (stats - j); }
    Box row(int top) const { return {left, top, width, kRowHeight}; }
    Box addFriend(int top) const { return {left + 6, top + kRowHeight, width - 12, 22}; }
};

// Row tops follow the players in order; the selected row pushes the later
// ones down by one row for its "Add friend" button.
inline std::vector<int> rowTops(const std::vector<Entry>& players, std::int64_t selected) {
    std::vector<int> tops;
    tops.reserve(players.size());
    int y = 76;
    for (const Entry& entry : players) {
        tops.push_back(y);
        y += kRowHeight + (entry.id == selected ? kRowHeight : 0);
    }
    return tops;
}

inline int toastTop(int h, std::size_t index, std::size_t count) {
    return h - 10 - kToastSpacing * static_cast<int>(count - index);
}

// A toast whose row starts at top: at rest its panel's left edge is 260 in
// from the window's right edge; it slides in and out by `slide` pixels to
// the right, where it is drawn but not pressed.
struct Toast {
    int left, top;
    Toast(int w, int top, int slide = 0) : left(w - 260 + slide), top(top) {}
    Box panel() const { return {left, top + 6, 250, 74}; }
    // A friend request's "Accept" and "Decline" buttons.
    Box answer(bool accept) const { return {left + (accept ? 86 : 166), top + 52, 74, 22}; }
};

struct Menu {
    static constexpr int kMostHeight = 440;
    // The most player rows any window shows at once.
    static constexpr int kMostRows = (kMostHeight - 124) / 52;

    int pw, ph, px, py;
    Menu(int w, int h)
        : pw(std::min(w - 20, 560)), ph(std::min(h - 40, kMostHeight)), px((w - pw) / 2), py((h - ph) / 2) {}
    Box panel() const { return {px, py, pw, ph}; }
    Box close() const { return {px + pw - 46, py + 12, 30, 30}; }
    Box tab(int k) const { return {px + 16 + 126 * k, py + 12, 120, 30}; }
    int rowTop(int r) const { return py + 60 + 52 * r; }
    Box addFriend(int r) const { return {px + pw - 140, rowTop(r) + 6, 112, 28}; }
    // The player rows the panel has room for.
    int rowsFit(int h) const { return h > 267 ? (ph - 124) / 52 : 1; }
    int rowsShown(int h, std::size_t players, int firstRow) const {
        const long long left = static_cast<long long>(players) - firstRow;
        return static_cast<int>(std::max<long long>(0, std::min<long long>(rowsFit(h), left)));
    }
    Box reset(int w) const { return {px + 16, py + ph - 52, w > 463 ? 200 : (pw - 44) / 2, 34}; }
    Box leave(int w) const {
        const int width = w > 383 ? 160 : (pw - 44) / 2;
        return {px + pw - 16 - width, py + ph - 52, width, 34};
    }
    // The settings tab's on/off switches: 0 shadows, 1 shift lock.
    Box switchBox(int index) const { return {px + pw - 76, py + 74 + 54 * index, 48, 24}; }
    // The camera sensitivity slider's track, and the wider strip a press
    // takes it in.
    Box sliderTrack() const { return {px + 28, py + 219, pw - 56, 6}; }
    Box sliderHit() const { return {px + 16, py + 208, pw - 32, 28}; }
};

struct Chat {
    int cw, ch;
    Chat(int w, int h) : cw(std::min(w - 20, 320)), ch(std::min(h - 62, 250)) {}
    Box window() const { return {10, 52, cw, ch}; }
    Box input() const { return {18, ch + 4, cw - 16, 40}; }
};

}  // namespace social::layout

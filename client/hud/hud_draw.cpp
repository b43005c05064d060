// Drawing of the overlay: buttons, health panel, player list, toasts,
// settings menu, notice, chat window and chat bubbles.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string_view>
#include <utility>

#include <SDL_opengl.h>

#include "client/draw/outline.h"
#include "client/draw/paint_batch.h"
#include "client/draw/primitives.h"
#include "client/hud/hud.h"
#include "client/hud/hud_layout.h"
#include "client/hud/shapes.h"
#include "client/hud/wrap_chat.h"
#include "core/health_colour.h"

namespace social {

namespace {

// A colour without opacity, so that one palette entry can be used at several opacities; withAlpha
// adds it where it is painted.
struct Rgb {
    double r, g, b;
};

PaintColour withAlpha(Rgb colour, double a) {
    return {colour.r, colour.g, colour.b, a};
}

// The overlay's palette.
constexpr Rgb kPanel{0.025, 0.032, 0.055};
constexpr Rgb kGreen{0.18, 0.6, 0.3};          // accept, add friend, a switch that is on
constexpr Rgb kRed{0.75, 0.22, 0.22};          // decline, close, leave
constexpr Rgb kBlue{0.2, 0.45, 1};             // the player's own, the chosen tab, the slider's fill
constexpr Rgb kPlaceholder{0.15, 0.18, 0.25};  // a headshot not here yet
constexpr Rgb kKnob{0.95, 0.97, 1};            // a switch's and the slider's knob
constexpr Rgb kBalloon{0.93, 0.96, 1};         // the chat button's speech balloon
constexpr PaintColour kBubble{0.06, 0.09, 0.15, 0.95};

constexpr double kMenuSeconds = 0.18;
constexpr char kEllipsis[] = "...";

void fill(PaintBatch& batch, const Hud::Box& box, Rgb colour, double a) {
    batch.rectangle(box.x, box.y, box.w, box.h, withAlpha(colour, a));
}

void panelBox(PaintBatch& batch, const Hud::Box& box, double alpha) {
    fill(batch, box, kPanel, alpha);
}

void disc(PaintBatch& batch, double cx, double cy, double r, Rgb colour) {
    circle(batch, cx, cy, r, withAlpha(colour, 1));
}

void roundedPanel(PaintBatch& batch, const Hud::Box& box, Rgb colour, double alpha) {
    roundedBox(batch, box.x, box.y, box.w, box.h, 9, withAlpha(colour, alpha));
}

double smoothstep(double t) {
    return t * t * (3 - 2 * t);
}

// The text centred on x.
void centred(PaintBatch& batch, double x, double y, std::string_view text, TextStyle style) {
    styledText(batch, x - styledWidth(text, style) / 2, y, text, style);
}

// Counts bytes, not characters, and takes a shorter text whole. shownColumns relies on this limit
// when it decides which cells can reach into the window.
void cutTo8(PaintBatch& batch, double x, double y, std::string_view text, TextStyle style) {
    styledText(batch, x, y, text.substr(0, 8), style);
}

// The stat columns, of the first `count`, that lie in the window, as
// [first, end): column j starts at list.column(j), one column further right
// each, and a cell of 8 characters (none wider than 40 pixels in these
// sizes) reaches less than kCellReach right of its column's start.
std::pair<std::size_t, std::size_t> shownColumns(const layout::List& list, std::size_t count) {
    constexpr int kCellReach = 8 * 40;
    const auto stats = static_cast<std::size_t>(list.stats);
    // Column `stats` starts 6 pixels left of the window's right edge; the next
    // one lies past it.
    const std::size_t end = std::min(count, stats + 1);
    // How many columns left of column `stats` can still matter. One further left starts more than
    // kCellReach pixels outside the window, so that even a full cell of 8 characters ends before
    // the edge.
    const std::size_t left = static_cast<std::size_t>(std::max(0, list.windowWidth + kCellReach) / layout::kStatWidth);
    // Compared before subtracting, because the difference is unsigned and would wrap to a huge
    // index in a window wide enough for all columns.
    const std::size_t first = stats > left ? stats - left : 0;
    // A player may have fewer stats than the list has columns; then first could lie past end, and
    // the minimum makes the range empty. A count of 0 gives {0, 0}.
    return {std::min(first, end), end};
}

// Painted from back to front: two ribbons, then three shrinking discs that leave a dark rim and a
// bright ring, then the star.
void medal(PaintBatch& batch, double x, double y) {
    polygon(batch, {{x + 8, y + 3}, {x + 23, y + 3}, {x + 32, y + 24}, {x + 22, y + 31}}, {0.27, 0.49, 0.96, 1});
    polygon(batch, {{x + 33, y + 3}, {x + 48, y + 3}, {x + 34, y + 31}, {x + 24, y + 24}}, {0.54, 0.31, 0.88, 1});
    circle(batch, x + 28, y + 35, 19, {0.48, 0.27, 0.07, 1});
    circle(batch, x + 28, y + 35, 17, {1, 0.77, 0.23, 1});
    circle(batch, x + 28, y + 35, 13, {0.87, 0.55, 0.12, 1});
    guiclient::Outline star(10);
    for (std::size_t k = 0; k < star.size(); ++k) {
        // Ten corners, 36 degrees apart. Corner 0 is at -90 degrees, which points up because y
        // grows downwards; even corners lie 9 pixels out and odd ones 4, which makes five points.
        const double angle = (static_cast<double>(k) / 5.0 - 0.5) * std::numbers::pi;
        const double r = k % 2 == 0 ? 9 : 4;
        star[k] = {x + 28 + r * std::cos(angle), y + 35 + r * std::sin(angle)};
    }
    batch.fill(star, x + 28, y + 35, {1, 0.93, 0.61, 1});
}

}  // namespace

// The order of the calls is the order of the layers: the menu covers the panels and toasts, and a
// notice stays readable above the menu. drawMenuFading has to run even while the menu is closed,
// since it sets lastDraw, which click compares with the toasts' times.
void Hud::draw(int w, int h, double now, const std::string& ownName) {
    const mazeHud::Layer2D layer(w, h);
    PaintBatch& batch = layer.batch();
    drawButtons(batch);
    const layout::List list(players, w);
    drawHealth(batch, list, ownName);
    if (chatOpen) drawChat(batch, w, h, now);
    // drawPlayerList takes its column heads from the first player, so it must not run on an empty
    // list.
    if (!players.empty()) drawPlayerList(batch, list, w, h, ownName);
    for (std::size_t k = 0; k < toasts.size(); ++k)
        drawToast(batch, toasts[k], layout::toastTop(h, k, toasts.size()), w, now);
    drawMenuFading(batch, w, h, now, ownName);
    if (now < noticeUntil) drawNotice(batch, w);
}

// The menu button shows the game's icon; the chat button a speech balloon
// with three dots.
void Hud::drawButtons(PaintBatch& batch) const {
    const Box& menuButton = layout::kMenuButton;
    roundedPanel(batch, menuButton, kPanel, menuOpen ? 1 : 0.78);
    // Until the icon has been downloaded, or if it never arrives, a blue square stands in its
    // place.
    if (favicon) {
        picture(batch, favicon, menuButton.x + 4, menuButton.y + 4, menuButton.w - 8, menuButton.h - 8, 5);
    } else {
        fill(batch, {menuButton.x + 8, menuButton.y + 8, menuButton.w - 16, menuButton.h - 16}, kBlue, 1);
    }
    const Box& chatButton = layout::kChatButton;
    if (chatOpen) {
        roundedPanel(batch, chatButton, {0.16, 0.33, 0.64}, 1);
    } else {
        roundedPanel(batch, chatButton, kPanel, 0.78);
    }
    const int bx = chatButton.x, by = chatButton.y;
    // The body spans 20 by 14 pixels from (8, 9) in the button, so its middle is (18, 16). The
    // triangle below is the tail, and the dots at 13, 18 and 23 are centred on the same point.
    batch.fill(guiclient::roundedPath(bx + 8, by + 9, 20, 14, 4), bx + 18, by + 16, withAlpha(kBalloon, 1));
    polygon(batch, {{bx + 11.0, by + 21.0}, {bx + 17.0, by + 22.0}, {bx + 11.0, by + 27.0}}, withAlpha(kBalloon, 1));
    for (int dot = 0; dot < 3; ++dot) circle(batch, bx + 13 + 5 * dot, by + 16, 1.15, {0.16, 0.26, 0.4, 1});
}

void Hud::drawHealth(PaintBatch& batch, const layout::List& list, const std::string& ownName) const {
    panelBox(batch, {list.left, 10, list.width, 38}, 0.78);
    styledText(batch, list.left + 8, 14, cutToFit(ownName, list.width - 16, TextStyle::Label), TextStyle::Label);
    batch.rectangle(list.left + 8, 34, list.width - 16, 8, {0.12, 0.13, 0.17, 1});
    const double f = healthFraction();
    const zan::Color3 bar = healthColour(f);
    // The fraction is within 0..1, so the bar cannot leave its dark track, which is 8 pixels in
    // from the panel on both sides. The width is cut to whole pixels.
    batch.rectangle(list.left + 8, 34, static_cast<int>((list.width - 16) * f), 8, {bar.r, bar.g, bar.b, 1});
}

void Hud::drawPlayerList(PaintBatch& batch, const layout::List& list, int w, int h, const std::string& ownName) const {
    const std::vector<int> tops = layout::rowTops(players, selected);
    const int n = static_cast<int>(players.size());
    // The heading takes 22 pixels, and a selected player adds one row's height for the button
    // beneath the name.
    const int listHeight = layout::kRowHeight * n + 22 + (selected >= 0 ? layout::kRowHeight : 0);
    panelBox(batch, {list.left, 54, list.width, listHeight}, 0.78);
    styledText(batch, list.left + 8, 59, "Players", TextStyle::Small);
    // The heads are the stat names of the first player in the list; the other rows show only their
    // values under them.
    const auto [firstColumn, endColumn] = shownColumns(list, players.front().stats.size());
    for (std::size_t j = firstColumn; j < endColumn; ++j)
        cutTo8(batch, list.column(static_cast<int>(j)), 59, players.front().stats[j].name, TextStyle::Small);
    // Row tops grow down the list, so the first one below the window ends the loop and a long list
    // costs only the rows on screen.
    for (std::size_t i = 0; i < players.size() && tops[i] < h; ++i) {
        const Entry& entry = players[i];
        const int top = tops[i];
        if (entry.name == ownName) fill(batch, list.row(top), kBlue, 0.22);
        if (entry.id == selected) fill(batch, list.row(top), {1, 1, 1}, 0.12);
        // The name moves right for each icon before it: it starts 8 pixels in, at 28 behind the
        // platform icon, and 21 further behind a friend icon, so at 49 with both.
        double nameX = list.left + 8;
        if (entry.showIcon && favicon) {
            picture(batch, favicon, list.left + 6, top + 5, 16, 16, 0);
            nameX = list.left + 28;
        }
        if (friends.contains(entry.id)) {
            friendIcon(batch, nameX, top + 5);
            nameX += 21;
        }
        // What is left between the name's start and the stat columns; it shrinks with each icon
        // and each column.
        const double nameRoom = (w - 16 - layout::kStatWidth * list.stats) - nameX;
        styledText(batch, nameX, top + 4, cutToFit(entry.name, nameRoom, TextStyle::Label), TextStyle::Label);
        // Worked out again for each player, whose number of stats can differ from the first one's.
        const auto [firstCell, endCell] = shownColumns(list, entry.stats.size());
        for (std::size_t j = firstCell; j < endCell; ++j)
            cutTo8(batch, list.column(static_cast<int>(j)), top + 4, entry.stats[j].value, TextStyle::Label);
        if (entry.id == selected) {
            fill(batch, list.addFriend(top), kGreen, 1);
            centred(batch, list.left + 6 + (list.width - 12) / 2, top + 29, "Add friend", TextStyle::Label);
        }
    }
}

// The menu fades and grows in and out.
void Hud::drawMenuFading(PaintBatch& batch, int w, int h, double now, const std::string& ownName) {
    // Limits one step to 0.1 seconds, so that after a long pause, or on the first frame, the menu
    // still moves instead of jumping open. A clock that steps back counts as no time.
    const double dt = std::clamp(now - lastDraw, 0.0, 0.1);
    // Set before the early return below, so that it also advances while the menu is hidden.
    lastDraw = now;
    menuAnim = std::clamp(menuAnim + (menuOpen ? dt : -dt) / kMenuSeconds, 0.0, 1.0);
    if (menuAnim <= 0.001) return;
    // Both opacity and size follow the eased value: halfway through, the menu is half opaque and
    // at 0.97 of its size.
    const double e = smoothstep(menuAnim);
    const mazeHud::Opacity faded(e);
    const double scale = 0.94 + 0.06 * e;
    batch.draw();  // what lies beneath, in the matrices it was painted for
    glPushMatrix();
    // The matrices apply to a point in reverse order: the window's centre moves to the origin, the
    // scale applies, and the centre moves back. The menu therefore grows about the middle of the
    // window and not from its corner.
    glTranslated(w / 2.0, h / 2.0, 0);
    glScaled(scale, scale, 1);
    glTranslated(-w / 2.0, -h / 2.0, 0);
    drawMenu(batch, w, h, ownName);
    // The menu has to be drawn before the matrix is popped, or it would appear without the scale.
    batch.draw();
    glPopMatrix();
}

// A notice wider than the window shows its start, centred like the rest.
void Hud::drawNotice(PaintBatch& batch, int w) const {
    const std::string_view shown = mazeHud::cutPast(notice, w, styleSize(TextStyle::Label));
    // Leaves 12 pixels on either side of the text, which starts at box.x + 12.
    const int nw = static_cast<int>(styledWidth(shown, TextStyle::Label)) + 24;
    const Box box{(w - nw) / 2, 70, nw, 30};
    panelBox(batch, box, 0.85);
    styledText(batch, box.x + 12, 76, shown, TextStyle::Label);
}

void Hud::drawToast(PaintBatch& batch, const Request& toast, int top, int w, double now) {
    // Rises from 0 to 1 over the first 0.3 seconds, while b falls from 1 to 0 over the 0.3 seconds
    // after `until`. With since = 10 and until = 30, a is 0.5 at 10.15 and b is 0.5 at 30.15; the
    // smaller one counts.
    const double a = std::clamp((now - toast.since) / kToastFadeSeconds, 0.0, 1.0);
    const double b = std::clamp((toast.until + kToastFadeSeconds - now) / kToastFadeSeconds, 0.0, 1.0);
    const double e = smoothstep(std::min(a, b));
    // The sideways shift runs from 70 pixels, when the toast is invisible, to 0 when it is fully
    // in. click tests the boxes without a shift, where the toast rests.
    const layout::Toast box(w, top, static_cast<int>((1 - e) * 70));
    const int tx = box.left;
    // Multiplies the opacity already in force instead of replacing it.
    const mazeHud::Opacity faded(mazeHud::alphaScale * e);
    panelBox(batch, box.panel(), 0.92);
    if (!toast.badge) {
        // The headshot may still be loading or may have failed for good; a plain square keeps its
        // place so that the text does not move.
        const auto headshot = headshots.find(toast.id);
        if (headshot != headshots.end()) {
            picture(batch, headshot->second, tx + 8, top + 14, 56, 56, 0);
        } else {
            fill(batch, {tx + 8, top + 14, 56, 56}, kPlaceholder, 1);
        }
        styledText(batch, tx + 74, top + 14, cutToFit(toast.name, 166, TextStyle::Label), TextStyle::Label);
        styledText(batch, tx + 74, top + 34, "Wants to be your friend", TextStyle::Small);
        const Box accept = box.answer(true), decline = box.answer(false);
        fill(batch, accept, kGreen, 1);
        centred(batch, accept.x + accept.w / 2.0, top + 56, "Accept", TextStyle::Small);
        fill(batch, decline, kRed, 1);
        centred(batch, decline.x + decline.w / 2.0, top + 56, "Decline", TextStyle::Small);
    } else {
        medal(batch, tx + 8, top + 14);
        styledText(batch, tx + 74, top + 16, "Badge earned!", TextStyle::Label);
        styledText(batch, tx + 74, top + 42, cutToFit(toast.name, 166, TextStyle::Label), TextStyle::Label);
    }
}

void Hud::drawMenu(PaintBatch& batch, int w, int h, const std::string& ownName) {
    const layout::Menu menu(w, h);
    const int px = menu.px, py = menu.py, pw = menu.pw, ph = menu.ph;
    // Darkens the whole window behind the panel, where menuClick takes a press as closing the
    // menu.
    fill(batch, {0, 0, w, h}, {0, 0, 0}, 0.35);
    fill(batch, menu.panel(), {0.05, 0.06, 0.09}, 0.97);
    const char* tabNames[2] = {"Players", "Settings"};
    for (int k = 0; k < 2; ++k) {
        const Box tab = menu.tab(k);
        fill(batch, tab, k == menuTab ? kBlue : Rgb{0.1, 0.12, 0.17}, 1);
        centred(batch, tab.x + tab.w / 2.0, py + 17, tabNames[k], TextStyle::Label);
    }
    const Box close = menu.close();
    fill(batch, close, kRed, 1);
    centred(batch, close.x + close.w / 2.0, py + 16, "x", TextStyle::Label);

    if (menuTab == 1) {
        // Ends the words 28 pixels from the panel's right edge, whatever their width. They replace
        // a switch that menuClick does not answer either.
        const auto setByGame = [&](double y) {
            constexpr std::string_view kSetByGame = "Set by the game";
            const double x = px + pw - 28 - styledWidth(kSetByGame, TextStyle::Small);
            styledText(batch, x, y, kSetByGame, TextStyle::Small);
        };
        styledText(batch, px + 28, py + 78, "Shadows", TextStyle::Label);
        if (shadowsSettable) {
            drawSwitch(batch, menu.switchBox(0), settings.shadows);
        } else {
            setByGame(py + 80);
        }
        styledText(batch, px + 28, py + 132, "Shift lock", TextStyle::Label);
        styledText(batch, px + 28, py + 152, "Left Shift toggles it. Over-the-shoulder camera, you face where you aim",
                   TextStyle::Small);
        if (shiftLockSettable) {
            drawSwitch(batch, menu.switchBox(1), settings.shiftLock);
        } else {
            setByGame(py + 134);
        }
        styledText(batch, px + 28, py + 182, "Camera sensitivity", TextStyle::Label);
        char value[32];
        // Shows the stored 0..1 as a factor: 0 gives 0.2x, 0.5 gives 1.0x and 1 gives 1.8x.
        std::snprintf(value, sizeof value, "%.1fx", 0.2 + 1.6 * settings.cameraSensitivity);
        styledText(batch, px + pw - 28 - styledWidth(value, TextStyle::Label), py + 182, value, TextStyle::Label);
        // Keeps the fill and the knob on the track even if the stored value lies outside 0..1; the
        // figure above shows that value as it is.
        const double sensitivity = std::clamp(settings.cameraSensitivity, 0.0, 1.0);
        const Box track = menu.sliderTrack();
        fill(batch, track, {0.22, 0.25, 0.33}, 1);
        fill(batch, {track.x, track.y, static_cast<int>(track.w * sensitivity), track.h}, kBlue, 1);
        disc(batch, track.x + track.w * sensitivity, track.y + track.h / 2.0, 11, kKnob);
        return;
    }

    // menuClick counts rows with the same call, so the buttons drawn and the buttons that answer
    // stay the same. A change here has to be made there too.
    const int shown = menu.rowsShown(h, players.size(), menuFirstRow);
    for (int r = 0; r < shown; ++r) {
        const Entry& entry = players[static_cast<std::size_t>(menuFirstRow + r)];
        const int top = menu.rowTop(r);
        const bool own = entry.name == ownName;
        fill(batch, {px + 16, top - 4, pw - 32, 48}, own ? Rgb{0.12, 0.22, 0.4} : Rgb{0.08, 0.1, 0.14}, 1);
        const auto headshot = headshots.find(entry.id);
        if (headshot != headshots.end()) {
            picture(batch, headshot->second, px + 22, top, 40, 40, 0);
        } else {
            fill(batch, {px + 22, top, 40, 40}, kPlaceholder, 1);
        }
        // The name starts 72 pixels in and leaves 150 at the right for the button or the friend
        // mark, together 222.
        styledText(batch, px + 72, top + 10, cutToFit(entry.name, pw - 222, TextStyle::Label), TextStyle::Label);
        if (friends.contains(entry.id)) {
            friendIcon(batch, px + pw - 126, top + 11);
            styledText(batch, px + pw - 104, top + 13, "Friend", TextStyle::Small);
        } else if (!own) {
            const Box button = menu.addFriend(r);
            fill(batch, button, kGreen, 1);
            centred(batch, button.x + button.w / 2.0, top + 13, "Add friend", TextStyle::Small);
        }
    }
    if (players.empty()) styledText(batch, px + 24, py + 70, "No players", TextStyle::Label);
    const Box reset = menu.reset(w), leave = menu.leave(w);
    fill(batch, reset, {0.16, 0.19, 0.27}, 1);
    centred(batch, reset.x + reset.w / 2.0, py + ph - 45, "Reset Character", TextStyle::Label);
    fill(batch, leave, kRed, 1);
    centred(batch, leave.x + leave.w / 2.0, py + ph - 45, "Leave game", TextStyle::Label);
}

void Hud::drawSwitch(PaintBatch& batch, const Box& box, bool on) const {
    fill(batch, box, on ? kGreen : Rgb{0.3, 0.33, 0.4}, 1);
    // The knob's centre is 12 pixels from the end it rests at, and its radius of 9 leaves a gap of
    // 3.
    disc(batch, on ? box.x + box.w - 12 : box.x + 12, box.y + box.h / 2.0, 9, kKnob);
}

// Fills the window from the bottom up, starting with the newest entry that the scroll offset lets
// through, and stops at kTop, so a long history costs only the lines that show.
void Hud::drawChat(PaintBatch& batch, int w, int h, double now) const {
    const layout::Chat chat(w, h);
    const int cw = chat.cw, ch = chat.ch;
    panelBox(batch, chat.window(), 0.92);
    if (chatHistory.empty()) styledText(batch, 20, 60, "No messages yet", TextStyle::Large);

    constexpr int kTop = 85;
    int y = ch - 3;
    // i counts back from the newest entry: 0 is the last in the history, and an offset of 2 leaves
    // out the two newest.
    for (std::uint64_t i = chatScroll; i < chatHistory.size() && y > kTop; ++i) {
        const std::string& entry = chatHistory[chatHistory.size() - 1 - i];
        bool cut = false;
        const std::vector<std::string_view> lines = wrapChat(entry, cw - 20, TextStyle::Large, &cut);
        // wrapChat reports here that it left out some of the text. The dots belong under the
        // entry's last line, and as drawing goes upwards they come first.
        if (cut) {
            y -= 29;
            if (y > kTop) styledText(batch, 20, y, kEllipsis, TextStyle::Large);
        }
        for (auto line = lines.rbegin(); line != lines.rend() && y > kTop; ++line) {
            y -= 29;
            // Checked again after the step up, because a line that began just below kTop would now
            // reach into the space above it.
            if (y <= kTop) break;
            styledText(batch, 20, y, *line, TextStyle::Large);
        }
    }

    const Box input = chat.input();
    fill(batch, input, {0.12, 0.15, 0.22}, 1);
    // The end of a long input stays visible: whole characters go from the front.
    std::string_view visible = chatInput;
    // Entry k is used as the width of the first k bytes, so total - widths[start] is the width of
    // what remains. Measuring once spares the loop a new measurement for each character it drops.
    const std::vector<double> widths = mazeHud::prefixWidths(visible, styleSize(TextStyle::Large));
    const double total = widths.back();
    std::size_t start = 0;
    // With cw = 338 there is room for 300 pixels: an input 350 wide loses characters until those
    // dropped measure at least 50.
    while (start < visible.size() && total - widths[start] > cw - 38) {
        // Passes the character's first byte; the loop below then passes its UTF-8 continuation
        // bytes, which have the form 10xxxxxx.
        ++start;
        while (start < visible.size() && (static_cast<unsigned char>(visible[start]) & 0xC0) == 0x80) ++start;
    }
    visible.remove_prefix(start);
    if (!visible.empty()) {
        styledText(batch, 26, ch + 10, visible, TextStyle::Large);
    } else if (!chatFocused) {
        styledText(batch, 26, ch + 13, "Type a message and press Enter", TextStyle::Label);
    }
    // The cursor is on for the first 0.55 of every second and stands right behind the visible
    // text, or at its left edge when there is none.
    if (chatFocused && std::fmod(now, 1.0) < 0.55) {
        batch.rectangle(26 + styledWidth(visible, TextStyle::Large), ch + 11, 1, 25, {0.9, 0.93, 1, 1});
    }
}

// The bubbles of one speaker never overlap one another, so their panels
// are drawn together first and their texts queued after them, each in the
// depth the speaker's head gives it.
void Hud::drawBubbles(PaintBatch& batch, const std::deque<Bubble>& queue, double x, double y, double now) const {
    // What the second pass needs to write a bubble's text. The lines are views into the queue's
    // strings, which stay unchanged during the call.
    struct Placed {
        std::vector<std::string_view> lines;
        double left, top, opacity;
    };
    std::vector<Placed> placed;
    // Leaves 6 pixels for the pointer, whose tip then lies exactly at y.
    double bottom = y - 6;
    // Runs from the newest bubble to the oldest and stops at the first that has ended, since those
    // before it ended no later.
    for (auto bubble = queue.rbegin(); bubble != queue.rend() && now < bubble->until; ++bubble) {
        // Fades a bubble over its last half second: with 0.25 seconds left it is at half opacity.
        const mazeHud::Opacity faded(mazeHud::alphaScale * std::clamp((bubble->until - now) * 2, 0.0, 1.0));
        bool cut = false;
        std::vector<std::string_view> lines = wrapChat(bubble->text, 280, TextStyle::Large, &cut);
        // Added before measuring, so that the dots count in the bubble's width and height like any
        // other line.
        if (cut) lines.push_back(kEllipsis);
        double widest = 0;
        for (std::string_view line : lines) widest = std::max(widest, styledWidth(line, TextStyle::Large));
        // 12 pixels on each side of the widest line, and never narrower than 32. Two lines give a
        // height of 2 * 26 + 14 = 66, with 7 pixels above and below.
        const double bw = std::max(32.0, widest + 24);
        const double bh = 26.0 * static_cast<double>(lines.size()) + 14;
        batch.fill(guiclient::roundedPath(x - bw / 2, bottom - bh, bw, bh, 7), x, bottom - bh / 2, kBubble);
        // The newest bubble points at its speaker.
        if (placed.empty()) polygon(batch, {{x - 5, bottom - 1}, {x + 5, bottom - 1}, {x, bottom + 6}}, kBubble);
        // Stores the opacity in force now, because `faded` ends with this pass of the loop and the
        // text is written only after all panels.
        placed.push_back({std::move(lines), x - bw / 2 + 12, bottom - bh + 7, mazeHud::alphaScale});
        // The next older bubble sits above this one, 5 pixels apart.
        bottom -= bh + 5;
    }
    batch.draw();
    for (const Placed& bubble : placed) {
        const mazeHud::Opacity faded(bubble.opacity);
        for (std::size_t i = 0; i < bubble.lines.size(); ++i)
            mazeHud::text(bubble.left, bubble.top + 26.0 * static_cast<double>(i), bubble.lines[i],
                          styleSize(TextStyle::Large));
    }
}

}  // namespace social

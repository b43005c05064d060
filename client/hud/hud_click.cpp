// The overlay's answers to a left press (its buttons, the chat focus, the
// friend-request toasts, the player list and the settings menu) and to the
// wheel (the menu's player list and the chat history).
#include <algorithm>

#include "client/hud/hud.h"
#include "client/hud/hud_layout.h"

namespace social {

namespace {

zan::Json friendMessage(std::int64_t id) {
    return zan::Json(zan::Json::Object{{"t", "friend"}, {"to", id}});
}

}  // namespace

// Returning early when nothing changes keeps onChatFocus to real changes. The flag is set first,
// so the callback already sees the new state.
void Hud::setChatFocus(bool focus) {
    if (focus == chatFocused) return;
    chatFocused = focus;
    if (onChatFocus) onChatFocus(focus);
}

void Hud::openChat() {
    chatOpen = true;
    chatScroll = 0;
    setChatFocus(true);
}

void Hud::closeChat() {
    chatOpen = false;
    setChatFocus(false);
}

// The first part hit takes the press: chat button, menu, chat window, toasts, then player list.
// False means that none did.
bool Hud::click(int x, int y, int w, int h, const std::string& ownName) {
    if (layout::kChatButton.contains(x, y)) {
        menuOpen = false;
        if (chatOpen) {
            closeChat();
        } else {
            openChat();
        }
        return true;
    }
    if (menuClick(x, y, w, h, ownName)) {
        setChatFocus(false);
        return true;
    }
    const layout::Chat chat(w, h);
    if (chatOpen) {
        // An open chat gains or loses the keyboard with every press that gets here, even one
        // outside its window, which then goes on to the toasts and the list.
        setChatFocus(chat.input().contains(x, y));
        if (chat.window().contains(x, y)) return true;
    } else {
        setChatFocus(false);
    }

    for (std::size_t k = 0; k < toasts.size(); ++k) {
        Request& toast = toasts[k];
        // Badges have no answers, and a request whose time was up at the last drawn frame is only
        // sliding out, so presses go through both to what lies beneath.
        if (toast.badge || toast.until < lastDraw) continue;
        const layout::Toast box(w, layout::toastTop(h, k, toasts.size()));
        if (!box.panel().contains(x, y)) continue;
        for (const bool accept : {true, false}) {
            if (box.answer(accept).contains(x, y)) {
                send(zan::Json(zan::Json::Object{{"t", "friendans"}, {"from", toast.id}, {"accept", accept}}));
                // Ends the toast's time at the last frame drawn, which starts its slide out; pump
                // removes it afterwards.
                toast.until = lastDraw;
            }
        }
        return true;
    }

    const layout::List list(players, w);
    // Computed from the same players and selection as in drawPlayerList, so that presses match the
    // rows on screen.
    const std::vector<int> tops = layout::rowTops(players, selected);
    for (std::size_t i = 0; i < players.size(); ++i) {
        const Entry& entry = players[i];
        if (list.row(tops[i]).contains(x, y)) {
            // A second press on the chosen row clears the selection. The player's own row and
            // friends take the press without being selected.
            if (entry.name != ownName && !friends.contains(entry.id)) selected = selected == entry.id ? -1 : entry.id;
            return true;
        }
        if (entry.id == selected && list.addFriend(tops[i]).contains(x, y)) {
            send(friendMessage(entry.id));
            selected = -1;
            return true;
        }
    }
    return false;
}

void Hud::scrollMenu(int steps, int w, int h) {
    if (menuTab != 0) return;
    const long long rows = layout::Menu(w, h).rowsFit(h);
    // Steps away from the player go towards the first row, hence the minus. With 20 players and 6
    // fitting rows the first row ends at 14; with fewer players than rows the limit is 0.
    const long long scrolled = std::min<long long>(static_cast<long long>(menuFirstRow) - steps,
                                                   std::max<long long>(0, static_cast<long long>(players.size()) - rows));
    menuFirstRow = static_cast<int>(std::max<long long>(0, scrolled));
}

bool Hud::scrollChat(int x, int y, int steps, int w, int h) {
    if (!chatOpen || !layout::Chat(w, h).window().contains(x, y)) return false;
    const long long lines = static_cast<long long>(chatHistory.size());
    const long long scroll = static_cast<long long>(chatScroll) + steps;
    // The offset stops at the index of the oldest entry, 9 for 10 entries, and is 0 for an empty
    // history.
    chatScroll = static_cast<std::uint64_t>(std::clamp<long long>(scroll, 0, std::max<long long>(0, lines - 1)));
    return true;
}

bool Hud::menuClick(int x, int y, int w, int h, const std::string& ownName) {
    if (layout::kMenuButton.contains(x, y)) {
        // Both opening and closing put the list back at its first row.
        menuFirstRow = 0;
        menuOpen = !menuOpen;
        return true;
    }
    if (!menuOpen) return false;
    const layout::Menu menu(w, h);
    // A press outside the panel closes the menu and is used up, so it does not reach what lies
    // behind.
    if (menu.close().contains(x, y) || !menu.panel().contains(x, y)) {
        menuOpen = false;
        return true;
    }
    // In a small window the boxes overlap; a press does only the first
    // thing it hits, in this order.
    for (int k = 0; k < 2; ++k) {
        if (menu.tab(k).contains(x, y)) {
            menuTab = k;
            return true;
        }
    }
    if (menuTab == 0) {
        const int shown = menu.rowsShown(h, players.size(), menuFirstRow);
        for (int r = 0; r < shown; ++r) {
            const Entry& entry = players[static_cast<std::size_t>(menuFirstRow + r)];
            // drawMenu gives these rows no button, so they must not answer as if they had one.
            if (entry.name == ownName || friends.contains(entry.id)) continue;
            if (menu.addFriend(r).contains(x, y)) {
                send(friendMessage(entry.id));
                return true;
            }
        }
        if (menu.reset(w).contains(x, y)) {
            send(zan::Json(zan::Json::Object{{"t", "reset"}}));
            menuOpen = false;
        } else if (menu.leave(w).contains(x, y) && onLeave) {
            onLeave();
        }
        return true;
    }
    if (menuTab == 1) {
        for (int k = 0; k < 2; ++k) {
            const bool settable = k == 0 ? shadowsSettable : shiftLockSettable;
            if (!settable || !menu.switchBox(k).contains(x, y)) continue;
            // A reference, so that the flip lands in settings itself.
            bool& setting = k == 0 ? settings.shadows : settings.shiftLock;
            setting = !setting;
            if (onSettingsChanged) onSettingsChanged();
            return true;
        }
        if (menu.sliderHit().contains(x, y)) {
            // The knob jumps to the press at once and the drag goes on from there.
            sliderDrag = true;
            setSens(x, w, h);
        }
    }
    return true;
}

void Hud::setSens(int x, int w, int h) {
    const Box track = layout::Menu(w, h).sliderTrack();
    // Avoids dividing by zero for a track without width. With a track at 100 that is 200 wide, x =
    // 150 gives 0.25, and positions beyond the ends give 0 or 1.
    const int d = track.w > 0 ? track.w : 1;
    settings.cameraSensitivity = std::clamp(static_cast<double>(x - track.x) / d, 0.0, 1.0);
}

}  // namespace social

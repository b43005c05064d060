#pragma once
// The client's own overlay over the 3D view: the player list, friends and
// friend requests, badge and request toasts, the health panel, the notice
// line, the settings menu's state, the chat history and input, the chat
// bubbles over heads, and the headshot and platform-icon pictures they show.
// The session builds one per connection as a plain record, fills its
// callbacks and settings, hands it the server's messages and pumps it once a
// frame. Main thread only; only the picture downloads run on their own tasks.
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <random>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "client/disk/settings_file.h"
#include "client/draw/texture.h"
#include "client/hud/hud_records.h"
#include "core/json.h"

namespace guiclient {
class PaintBatch;
}

namespace social {

namespace layout {
struct List;
}

// Longest chat line the player can type, in bytes.
constexpr std::size_t kMaxChatInputBytes = 240;

// Seconds a toast takes to slide in, and to slide out after its time is up.
constexpr double kToastFadeSeconds = 0.3;

// One toast: a friend request or an earned badge.
struct Request {
    std::int64_t id = 0;  // the sender for a request; negative for a badge
    std::string name;     // the sender's or the badge's name
    double until = 0;     // when its time is up; it slides out after
    double since = 0;     // when it was added
    bool badge = false;
};

struct Hud {
    struct Bubble {
        std::string text;
        double until = 0;
    };

    using Box = social::Box;

    std::vector<Entry> players;
    std::set<std::int64_t> friends;
    std::deque<Request> toasts;  // oldest first, at most 4
    std::int64_t badgeCounter = 0;
    // A random place in the list per listed user, kept while the user stays listed.
    std::map<std::int64_t, double> orderKeys;
    // Headshots of the senders of the friend requests shown and of the
    // listed players in the menu's rows, shown or near (not of every one).
    std::map<std::int64_t, gl::Texture> headshots;
    std::map<std::int64_t, std::future<std::string>> downloads;
    std::future<std::string> faviconDownload;
    gl::Texture favicon;
    bool faviconRequested = false;
    int faviconTries = 0;
    double faviconNextTry = 0;
    // Headshot failures and the earliest next try, per listed user or friend
    // request sender: the server's id churn must not grow it for the session.
    std::map<std::int64_t, std::pair<int, double>> retries;
    std::string notice;
    PlayerSettings settings;        // shadows, shift lock, camera sensitivity
    bool shadowsSettable = true;    // the game lets the player switch shadows ("welcome" options)
    bool shiftLockSettable = true;  // the game lets the player switch shift lock ("welcome" options)
    bool menuOpen = false;
    bool sliderDrag = false;
    double menuAnim = 0;
    double lastDraw = 0;
    int menuTab = 0;  // 0 players, 1 settings
    int menuFirstRow = 0;
    std::function<void()> onLeave;
    std::function<void()> onSettingsChanged;
    double hp = 100;
    double hpMax = 100;  // never below 1, and never NaN
    bool hpShown = true;
    double noticeUntil = 0;
    std::int64_t selected = -1;
    bool chatOpen = false;
    bool chatFocused = false;
    std::uint64_t chatScroll = 0;  // whole history entries scrolled back from the newest
    std::deque<std::string> chatHistory;
    std::map<std::string, std::deque<Bubble>> bubbles;  // per speaker, oldest first, at most 3
    std::string chatInput;                               // at most kMaxChatInputBytes
    std::function<void(bool)> onChatFocus;
    std::mt19937 rng;
    std::function<void(const zan::Json&)> send;
    std::stop_token downloadStop;  // once requested, the picture downloads end, failed

    // Applies one server message by its "t"; other types are ignored. A
    // "welcome" also says which settings the game lets the player switch.
    void onMessage(const zan::Json& message, double now);

    // Sends chatInput as a "chat" message unless it is only white space,
    // then clears it and follows the newest history line again.
    void submitChat();

    // Opens the chat window with the keyboard, at its newest history line.
    void openChat();
    // Closes the chat window; it lets the keyboard go.
    void closeChat();
    // Gives the chat input the keyboard or takes it away, telling
    // onChatFocus when that changes.
    void setChatFocus(bool focus);

    // Per-frame upkeep: expires bubbles and toasts, starts the picture
    // downloads and their retries (headshots for the friend requests shown
    // and the rows the settings menu can show from its first row), turns
    // finished ones into textures and drops the headshots no longer kept.
    // apiBase has no trailing slash. Never waits for a download.
    void pump(const std::string& apiBase, double now);

    // Draws the whole overlay on a 2D layer over a w x h window and advances
    // the menu animation; ownName marks the player's own row.
    void draw(int w, int h, double now, const std::string& ownName);
    // One speaker's bubbles stacked upwards from the screen point (x, y) of
    // the current 2D layer: their panels are painted on the batch and drawn
    // now, their texts queued in the placement current now.
    void drawBubbles(guiclient::PaintBatch& batch, const std::deque<Bubble>& queue, double x, double y,
                     double now) const;
    // How full the health bar is: hp / hpMax within 0..1, and 0 when that is
    // no number (an infinite health of an infinite maximum).
    double healthFraction() const;

    // A left press at (x, y) of a w x h window; true when the overlay took it.
    bool click(int x, int y, int w, int h, const std::string& ownName);
    bool menuClick(int x, int y, int w, int h, const std::string& ownName);
    // The wheel's steps (positive away from the player) while the menu is
    // open: on the players tab they scroll its list, no further than its
    // last row at the bottom.
    void scrollMenu(int steps, int w, int h);
    // The wheel's steps with the pointer at (x, y): over the open chat window
    // they scroll its history back, no further than its oldest entry; true
    // when the overlay took them.
    bool scrollChat(int x, int y, int steps, int w, int h);
    // The camera sensitivity from the pointer's x while the slider is dragged.
    void setSens(int x, int w, int h);

private:
    // The parts of the overlay, painted on the batch of its layer.
    void drawButtons(guiclient::PaintBatch& batch) const;
    void drawHealth(guiclient::PaintBatch& batch, const layout::List& list, const std::string& ownName) const;
    void drawPlayerList(guiclient::PaintBatch& batch, const layout::List& list, int w, int h,
                        const std::string& ownName) const;
    // Advances the menu's animation and draws it while it shows.
    void drawMenuFading(guiclient::PaintBatch& batch, int w, int h, double now, const std::string& ownName);
    void drawMenu(guiclient::PaintBatch& batch, int w, int h, const std::string& ownName);
    void drawSwitch(guiclient::PaintBatch& batch, const Box& box, bool on) const;
    void drawChat(guiclient::PaintBatch& batch, int w, int h, double now) const;
    void drawNotice(guiclient::PaintBatch& batch, int w) const;
    void drawToast(guiclient::PaintBatch& batch, const Request& toast, int top, int w, double now);
    void addToast(Request toast);
    void setPlayers(const zan::Json& list);
    // Drops the order keys and headshot failures of users no longer listed
    // (the senders of the friend requests shown keep theirs).
    void forgetUnlisted();
    // The users whose headshots are kept: the senders of the friend requests
    // shown, and the listed players in the rows around the menu's first row.
    std::set<std::int64_t> headshotsKept() const;
    void requestHeadshot(std::int64_t id, const std::string& apiBase, double now);
    std::size_t runningDownloads() const;
};

}  // namespace social

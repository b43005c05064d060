/*
 * Keeps the overlay's state in step with the server and the clock. onMessage turns messages into
 * changes of the player list, toasts, chat or health, which the drawing code then reads; pump, run
 * once a frame, lets bubbles and toasts expire and takes pictures from request to download to
 * texture. Toasts, players and menuFirstRow together decide whose headshots are wanted, so code
 * that shortens toasts or replaces players also calls forgetUnlisted. Downloads share one limit on
 * how many run at once, and a failed one waits a second before its next try.
 */
#include "client/hud/hud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "client/hud/hud_layout.h"
#include "client/hud/pictures.h"
#include "core/json_int.h"

namespace social {

namespace {

constexpr std::size_t kMaxToasts = 4;
constexpr std::size_t kMaxHistory = 80;
constexpr std::size_t kMaxBubblesPerSpeaker = 3;
constexpr double kFriendRequestSeconds = 20;
constexpr double kBadgeSeconds = 7;
constexpr double kBubbleSeconds = 6;
constexpr double kNoticeSeconds = 4;
constexpr int kMaxPictureFailures = 11;  // so 12 attempts in all
constexpr double kRetrySeconds = 1;
constexpr double kFaviconMaxAge = 86400;
constexpr double kHeadshotMaxAge = 300;
// Player rows on either side of those the settings menu shows whose
// headshots are kept, so that scrolling back a little fetches nothing again.
constexpr std::size_t kKeptHeadshotRows = 64;

// A user id from the server: the number truncated toward zero, or the
// fallback when it is no number or lies outside the 64-bit range.
std::int64_t userId(const zan::Json& value, std::int64_t fallback = 0) {
    return zan::jsonInteger<std::int64_t>(value, fallback);
}

// Numbers are rounded to whole ones, so 12.7 shows as "13"; other values go through str().
std::string statValue(const zan::Json& value) {
    if (const double* number = std::get_if<double>(&value.value)) {
        // The largest double prints as 309 digits, so it fits with a sign and the terminator.
        char text[400];
        std::snprintf(text, sizeof text, "%.0f", *number);
        return text;
    }
    return value.str();
}

// A key in [0, 1) from two 32-bit draws.
double orderKey(std::mt19937& rng) {
    // Separate statements fix which draw becomes the low half; within one expression the order of
    // the two calls would be unspecified.
    const double low = rng();
    const double high = rng();
    // The draws form a 64-bit integer divided by 2^64. Near the top the sum rounds up to 2^64 and
    // gives exactly 1, which the next line moves to the largest double below 1.
    const double key = (low + high * 4294967296.0) / 18446744073709551616.0;
    return key < 1.0 ? key : std::nextafter(1.0, 0.0);
}

bool onlyWhiteSpace(const std::string& text) {
    return text.find_first_not_of(" \t\n\r") == std::string::npos;
}

}  // namespace

void Hud::onMessage(const zan::Json& message, double now) {
    const std::string type = message.at("t").str();
    if (type == "welcome") {
        shadowsSettable = message.at("opts").at("shadows").boolean(true);
        shiftLockSettable = message.at("opts").at("shiftlock").boolean(true);
        friends.clear();
        for (const zan::Json& id : message.at("friends").array()) friends.insert(userId(id));
    } else if (type == "friend_status") {
        const std::int64_t id = userId(message.at("id"));
        friends.insert(id);
        if (id == selected) selected = -1;
    } else if (type == "players") {
        setPlayers(message.at("list"));
    } else if (type == "friendreq") {
        const std::int64_t from = userId(message.at("from"));
        // A repeated request is dropped while the sender's toast is still there, and does not
        // extend its time.
        const bool listed = std::any_of(toasts.begin(), toasts.end(), [&](const Request& t) { return t.id == from; });
        if (!listed) addToast({from, message.at("name").str(), now + kFriendRequestSeconds, now, false});
    } else if (type == "badge") {
        // Counts down from 0, so badges get the ids -1, -2 and so on.
        --badgeCounter;
        addToast({badgeCounter, message.at("name").str(), now + kBadgeSeconds, now, true});
    } else if (type == "hp") {
        hp = message.at("v").num(100);
        // Written so that NaN, too, gives 1.
        const double most = message.at("m").num(100);
        hpMax = most >= 1 ? most : 1;
        hpShown = true;
    } else if (type == "chat") {
        const std::string name = message.at("name").str();
        std::string text = message.at("text").str();
        if (name.empty() || text.empty()) return;
        chatHistory.push_back(name + ": " + text);
        std::deque<Bubble>& queue = bubbles[name];
        // The text is moved away here, so the history line above has to be built first.
        queue.push_back({std::move(text), now + kBubbleSeconds});
        if (queue.size() > kMaxBubblesPerSpeaker) queue.pop_front();
        if (chatHistory.size() > kMaxHistory) chatHistory.pop_front();
        // While the player reads older entries, the offset grows with each new one so that the
        // same entry stays at the bottom. The size is taken after trimming: with 80 entries the
        // offset stops at 79, the oldest.
        if (chatScroll != 0) chatScroll = std::min<std::uint64_t>(chatScroll + 1, chatHistory.size() - 1);
    } else if (type == "notice") {
        notice = message.at("text").str();
        noticeUntil = now + kNoticeSeconds;
    }
}

void Hud::addToast(Request toast) {
    toasts.push_back(std::move(toast));
    if (toasts.size() <= kMaxToasts) return;
    toasts.pop_front();
    forgetUnlisted();
}

void Hud::setPlayers(const zan::Json& list) {
    players.clear();
    for (const zan::Json& item : list.array()) {
        Entry entry;
        entry.id = userId(item.at("id"));
        entry.name = item.at("n").str();
        entry.showIcon = item.at("a").boolean(false);
        for (const zan::Json& stat : item.at("ls").array()) {
            entry.stats.push_back({stat.at("n").str(), statValue(stat.at("v"))});
        }
        // Only an id without a key draws one, so users who stay listed keep their order from list
        // to list. The key must exist before the sort, whose at() throws for a missing one.
        if (!orderKeys.contains(entry.id)) orderKeys[entry.id] = orderKey(rng);
        players.push_back(std::move(entry));
    }
    std::sort(players.begin(), players.end(),
              [&](const Entry& a, const Entry& b) { return orderKeys.at(a.id) < orderKeys.at(b.id); });
    forgetUnlisted();
    if (selected >= 0 &&
        std::none_of(players.begin(), players.end(), [&](const Entry& e) { return e.id == selected; })) {
        selected = -1;
    }
}

// Works in two steps on one set: order keys are kept for listed players alone, then the request
// senders join the set before the retries are filtered.
void Hud::forgetUnlisted() {
    std::set<std::int64_t> kept;
    for (const Entry& entry : players) kept.insert(entry.id);
    std::erase_if(orderKeys, [&](const auto& key) { return !kept.contains(key.first); });
    // A friend request's sender has a headshot on the toast, listed or not.
    for (const Request& toast : toasts)
        if (!toast.badge) kept.insert(toast.id);
    std::erase_if(retries, [&](const auto& tries) { return !kept.contains(tries.first); });
}

std::set<std::int64_t> Hud::headshotsKept() const {
    std::set<std::int64_t> kept;
    for (const Request& toast : toasts)
        if (!toast.badge) kept.insert(toast.id);
    const std::size_t first = static_cast<std::size_t>(std::max(menuFirstRow, 0));
    // Tested before subtracting because the type is unsigned: first row 100 keeps rows from 36 on,
    // first row 10 keeps them from 0.
    const std::size_t from = first > kKeptHeadshotRows ? first - kKeptHeadshotRows : 0;
    const std::size_t to = std::min(players.size(), first + layout::Menu::kMostRows + kKeptHeadshotRows);
    for (std::size_t row = from; row < to; ++row) kept.insert(players[row].id);
    return kept;
}

double Hud::healthFraction() const {
    // hpMax is at least 1, so this never divides by zero. NaN fails the comparison below and gives
    // 0, as negative health does; 150 of 100 gives 1.
    const double f = hp / hpMax;
    return f > 0 ? std::min(f, 1.0) : 0;
}

void Hud::submitChat() {
    // Returns before clearing, so blank input stays in the box.
    if (onlyWhiteSpace(chatInput)) return;
    zan::Json::Object message;
    message["t"] = "chat";
    message["text"] = chatInput;
    send(zan::Json(std::move(message)));
    chatInput.clear();
    chatScroll = 0;
}

std::size_t Hud::runningDownloads() const {
    // A future stays valid until get() takes its result, so a finished download holds its place
    // until pump collects it.
    return downloads.size() + (faviconDownload.valid() ? 1 : 0);
}

void Hud::pump(const std::string& apiBase, double now) {
    // A speaker's bubbles end in the order they came, so once the newest has ended the whole queue
    // goes. back() needs a queue that is not empty: onMessage adds a bubble before it trims.
    std::erase_if(bubbles, [&](const auto& speaker) { return speaker.second.back().until <= now; });

    if (!faviconRequested && now >= faviconNextTry && runningDownloads() < kMaxRunningDownloads) {
        faviconRequested = true;
        faviconDownload = startFetch(apiBase + "/render/favicon.rgba", kFaviconMaxAge, downloadStop);
    }
    if (finished(faviconDownload)) {
        favicon = upload(faviconDownload.get());
        // Failures 1 to 11 clear the flag and so allow another try; the twelfth leaves it set, and
        // the blue square stays on the menu button.
        if (!favicon && ++faviconTries <= kMaxPictureFailures) {
            faviconRequested = false;
            faviconNextTry = now + kRetrySeconds;
        }
    }

    // Toasts ask before the menu's rows and so get the free download places first.
    for (const Request& toast : toasts) {
        if (!toast.badge) requestHeadshot(toast.id, apiBase, now);
    }
    // Only the rows the settings menu can show from its first row ask for
    // theirs: a server may list any number of players.
    const std::size_t firstRow = std::min(static_cast<std::size_t>(std::max(menuFirstRow, 0)), players.size());
    const std::size_t shownEnd = std::min(players.size(), firstRow + layout::Menu::kMostRows);
    for (std::size_t row = firstRow; row < shownEnd; ++row) requestHeadshot(players[row].id, apiBase, now);

    const std::set<std::int64_t> kept = headshotsKept();
    std::erase_if(headshots, [&](const auto& headshot) { return !kept.contains(headshot.first); });
    for (auto it = downloads.begin(); it != downloads.end();) {
        if (!finished(it->second)) {
            ++it;
            continue;
        }
        // The headshot of a user who has left (or scrolled far) since it was
        // asked for is not kept.
        if (!kept.contains(it->first)) {
            // The result is taken and dropped: no texture is made and no failure is counted.
            it->second.get();
        } else if (gl::Texture texture = upload(it->second.get())) {
            headshots[it->first] = std::move(texture);
        } else {
            auto& [failures, nextTry] = retries[it->first];
            ++failures;
            nextTry = now + kRetrySeconds;
        }
        // erase gives the next entry, so the loop steps forward exactly once on either path.
        it = downloads.erase(it);
    }

    const std::size_t toastCount = toasts.size();
    // A toast outlives its time by the fade, so that drawToast can slide it out.
    std::erase_if(toasts, [&](const Request& toast) { return now > toast.until + kToastFadeSeconds; });
    if (toasts.size() != toastCount) forgetUnlisted();
}

void Hud::requestHeadshot(std::int64_t id, const std::string& apiBase, double now) {
    if (headshots.contains(id) || downloads.contains(id)) return;
    // An id without an entry gets one here with no failures and no waiting time.
    const auto& [failures, nextTry] = retries[id];
    if (nextTry > now || failures > kMaxPictureFailures) return;
    // Server messages decide how many users there are; the rest wait for a free place.
    if (runningDownloads() >= kMaxRunningDownloads) return;
    downloads[id] =
        startFetch(apiBase + "/render/avatar/" + std::to_string(id) + "-headshot.rgba", kHeadshotMaxAge, downloadStop);
}

}  // namespace social

/*
 * Checks a scenario once on loading, then plays it as a queue of timed actions. received() matches
 * a message against the rules and queues one pending entry for each match; due() turns the entries
 * whose time has come into actions and drops those that are used up. An entry refers to its rule
 * by index, so the rules must stay unchanged while the player runs. Times passed to both calls
 * must come from the same clock, and left() clears what is held for a peer.
 */
#include "tools/scenario.h"

#include <algorithm>
#include <cmath>

namespace gameserver {

namespace {

// A peer that keeps sending triggers cannot make the server hold more than this.
constexpr std::size_t kMaxPending = 10000;
constexpr double kShortestRepeat = 0.01;

// The rule number is the index in the array, counted from 0.
[[noreturn]] void fail(std::size_t rule, const std::string& reason) {
    throw std::runtime_error("scenario rule " + std::to_string(rule) + ": " + reason);
}

// A missing value gives 0, which means at once for "after" and no repeat for "every".
double readSeconds(const zan::Json& rule, const std::string& name, std::size_t index) {
    const zan::Json& value = rule.at(name);
    if (value.isNull()) return 0;
    if (!value.isNumber() || !std::isfinite(value.num()) || value.num() < 0)
        fail(index, "\"" + name + "\" must be a number of seconds, 0 or more");
    return value.num();
}

// The message with "$now" and "$name" filled in.
zan::Json filled(const zan::Json& value, double now, const std::string& playerName) {
    // Only a string that is exactly the placeholder is replaced: "Hi $name" stays as written, and
    // so do member names. "$now" becomes a number, not text.
    if (value.isString() && value.str() == "$now") return zan::Json(now);
    if (value.isString() && value.str() == "$name") return zan::Json(playerName);
    if (value.isArray()) {
        zan::Json::Array items;
        for (const zan::Json& item : value.array()) items.push_back(filled(item, now, playerName));
        return zan::Json(std::move(items));
    }
    if (value.isObject()) {
        zan::Json::Object members;
        for (const auto& [name, member] : value.object()) members.emplace(name, filled(member, now, playerName));
        return zan::Json(std::move(members));
    }
    return value;
}

Reply readReply(const zan::Json& rule, std::size_t index) {
    const zan::Json& value = rule.at("reply");
    if (value.isNull()) return Reply::none;
    if (value.str() == "chat") return Reply::chat;
    if (value.str() == "count") return Reply::count;
    fail(index, "\"reply\" must be \"chat\" or \"count\"");
}

// Members of the message that the condition does not name are ignored, but a named one must be
// equal as a whole, nested values included. An empty condition matches every message.
bool matches(const zan::Json& when, const zan::Json& message) {
    for (const auto& [name, value] : when.object())
        if (message.at(name).dump() != value.dump()) return false;
    return true;
}

}  // namespace

Scenario parseScenario(const zan::Json& document) {
    if (!document.isObject() || !document.at("rules").isArray())
        throw std::runtime_error("scenario: expected an object with a \"rules\" array");
    Scenario scenario;
    scenario.character = document.at("character");
    if (!scenario.character.isNull() && !scenario.character.isObject())
        throw std::runtime_error("scenario: \"character\" must be an object");
    const zan::Json::Array& rules = document.at("rules").array();
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const zan::Json& json = rules[i];
        if (!json.isObject()) fail(i, "must be an object");
        Rule rule;
        rule.on = json.at("on").str();
        if (rule.on.empty()) fail(i, "\"on\" must name a message type");
        rule.after = readSeconds(json, "after", i);
        rule.every = readSeconds(json, "every", i);
        if (rule.every != 0 && rule.every < kShortestRepeat) fail(i, "\"every\" must be at least 0.01");
        const zan::Json& times = json.at("times");
        if (!times.isNull()) {
            if (!times.isNumber() || times.num() < 1 || times.num() != std::floor(times.num()) || times.num() > 1e9)
                fail(i, "\"times\" must be a whole number, 1 or more");
            rule.times = static_cast<int>(times.num());
        } else {
            // 0 stands for no limit, so a repeating rule without "times" runs until its peer
            // leaves.
            rule.times = rule.every > 0 ? 0 : 1;
        }
        // After this check a rule without a period has "times" equal to 1. due() relies on that:
        // such an entry would otherwise be ready again at every call.
        if (rule.times != 1 && rule.every == 0) fail(i, "\"times\" above 1 needs \"every\"");
        rule.when = json.at("when");
        if (!rule.when.isNull() && !rule.when.isObject()) fail(i, "\"when\" must be an object");
        rule.disconnect = json.at("disconnect").boolean();
        rule.send = json.at("send");
        rule.reply = readReply(json, i);
        // A "send" that is not an object counts as no action, so a rule with nothing else is
        // refused here.
        const int actions = int(rule.disconnect) + int(rule.send.isObject()) + int(rule.reply != Reply::none);
        if (actions != 1) fail(i, "needs one of a \"send\" object, a \"reply\" or \"disconnect\": true");
        rule.reliable = json.at("reliable").boolean(true);
        scenario.rules.push_back(std::move(rule));
    }
    return scenario;
}

ScenarioPlayer::ScenarioPlayer(Scenario scenario) : scenario_(std::move(scenario)) {}

// The name is given before the rules run, so a rule on "join" can already use it. The first player
// is "Player" and the second "Player2"; a peer that leaves and joins again gets a new number.
void ScenarioPlayer::received(int peer, const zan::Json& message, double now) {
    const std::string type = message.at("t").str();
    if (type == "join" && !names_.contains(peer)) {
        ++joins_;
        names_[peer] = joins_ == 1 ? "Player" : "Player" + std::to_string(joins_);
    }
    for (std::size_t i = 0; i < scenario_.rules.size(); ++i) {
        const Rule& rule = scenario_.rules[i];
        // When the queue is full the trigger is dropped, and its count does not go up.
        if (rule.on != type || pending_.size() >= kMaxPending) continue;
        if (rule.when.isObject() && !matches(rule.when, message)) continue;
        zan::Json reply;
        if (rule.reply == Reply::chat) {
            // Only a player who has joined has a name to speak under.
            if (!names_.contains(peer)) continue;
            reply = zan::Json::Object{{"t", "chat"}, {"name", name(peer)}, {"text", message.at("text").str()}};
        } else if (rule.reply == Reply::count) {
            // The count starts at 1 for each pair of rule and peer. It is taken on receipt, so a
            // delayed reply still carries the number of its own trigger.
            reply = zan::Json::Object{{"t", type},
                                      {"name", message.at("name").str()},
                                      {"args", zan::Json::Array{++started_[{i, peer}]}}};
        }
        pending_.push_back({i, peer, now + rule.after, 0, std::move(reply)});
    }
}

void ScenarioPlayer::left(int peer) {
    std::erase_if(pending_, [peer](const Pending& p) { return p.peer == peer; });
    // Counts go too, so a later client under the same peer id starts from 1 again.
    std::erase_if(started_, [peer](const auto& entry) { return entry.first.second == peer; });
    names_.erase(peer);
}

std::string ScenarioPlayer::name(int peer) const {
    const auto found = names_.find(peer);
    return found == names_.end() ? std::string() : found->second;
}

std::vector<Action> ScenarioPlayer::due(double now) {
    // These pointers lead into pending_, which must not grow or shrink until the loop below has
    // finished with them.
    std::vector<Pending*> ready;
    for (Pending& p : pending_)
        if (p.next <= now) ready.push_back(&p);
    // A stable sort keeps entries with equal times in the order they were queued.
    std::stable_sort(ready.begin(), ready.end(), [](const Pending* a, const Pending* b) { return a->next < b->next; });

    std::vector<Action> actions;
    for (Pending* p : ready) {
        const Rule& rule = scenario_.rules[p->rule];
        if (rule.disconnect) {
            actions.push_back({p->peer, nullptr, true, true});
        } else if (rule.reply == Reply::count) {
            actions.push_back({p->peer, p->reply, rule.reliable, false});
        } else if (rule.reply == Reply::chat) {
            // Chat goes to everyone who has a name when it falls due, the speaker included, not to
            // those present when it was received.
            for (const auto& [peer, playerName] : names_) actions.push_back({peer, p->reply, rule.reliable, false});
        } else {
            // Placeholders are filled on sending, so each repeat carries its own time.
            actions.push_back({p->peer, filled(rule.send, now, name(p->peer)), rule.reliable, false});
        }
        ++p->done;
        // A late repeat is not caught up in a burst: the next one is a full period away.
        p->next += rule.every;
        // With a period of 1 and an entry due at 5, a call at 5.02 sets the next to 6 and keeps
        // the rhythm, while a call at 7.5 sets it to 8.5.
        if (p->next <= now) p->next = now + rule.every;
    }
    std::erase_if(pending_, [this](const Pending& p) {
        const int times = scenario_.rules[p.rule].times;
        return times != 0 && p.done >= times;
    });
    return actions;
}

}  // namespace gameserver

#include "tools/scenario.h"

#include <algorithm>
#include <cmath>

namespace gameserver {

namespace {

// A peer that keeps sending triggers cannot make the server hold more than this.
constexpr std::size_t kMaxPending = 10000;
constexpr double kShortestRepeat = 0.01;

[[noreturn]] void fail(std::size_t rule, const std::string& reason) {
    throw std::runtime_error("scenario rule " + std::to_string(rule) + ": " + reason);
}

double readSeconds(const zan::Json& rule, const std::string& name, std::size_t index) {
    const zan::Json& value = rule.at(name);
    if (value.index() == 0) return 0;
    if (value.index() != 2 || !std::isfinite(value.num()) || value.num() < 0)
        fail(index, "\"" + name + "\" must be a number of seconds, 0 or more");
    return value.num();
}

zan::Json withClock(const zan::Json& value, double now) {
    if (value.index() == 3 && value.str() == "$now") return zan::Json(now);
    if (value.index() == 4) {
        zan::Json::Array items;
        for (const zan::Json& item : value.array()) items.push_back(withClock(item, now));
        return zan::Json(std::move(items));
    }
    if (value.index() == 5) {
        zan::Json::Object members;
        for (const auto& [name, member] : value.object()) members.emplace(name, withClock(member, now));
        return zan::Json(std::move(members));
    }
    return value;
}

}  // namespace

Scenario parseScenario(const zan::Json& document) {
    if (document.index() != 5 || document.at("rules").index() != 4)
        throw std::runtime_error("scenario: expected an object with a \"rules\" array");
    Scenario scenario;
    const zan::Json::Array& rules = document.at("rules").array();
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const zan::Json& json = rules[i];
        if (json.index() != 5) fail(i, "must be an object");
        Rule rule;
        rule.on = json.at("on").str();
        if (rule.on.empty()) fail(i, "\"on\" must name a message type");
        rule.after = readSeconds(json, "after", i);
        rule.every = readSeconds(json, "every", i);
        if (rule.every != 0 && rule.every < kShortestRepeat) fail(i, "\"every\" must be at least 0.01");
        const zan::Json& times = json.at("times");
        if (times.index() != 0) {
            if (times.index() != 2 || times.num() < 1 || times.num() != std::floor(times.num()) || times.num() > 1e9)
                fail(i, "\"times\" must be a whole number, 1 or more");
            rule.times = static_cast<int>(times.num());
        } else {
            rule.times = rule.every > 0 ? 0 : 1;
        }
        if (rule.times != 1 && rule.every == 0) fail(i, "\"times\" above 1 needs \"every\"");
        rule.disconnect = json.at("disconnect").boolean();
        rule.send = json.at("send");
        if (rule.disconnect == (rule.send.index() == 5))
            fail(i, "needs either a \"send\" object or \"disconnect\": true");
        rule.reliable = json.at("reliable").boolean(true);
        scenario.rules.push_back(std::move(rule));
    }
    return scenario;
}

ScenarioPlayer::ScenarioPlayer(Scenario scenario) : scenario_(std::move(scenario)) {}

void ScenarioPlayer::received(int peer, const zan::Json& message, double now) {
    const std::string type = message.at("t").str();
    for (std::size_t i = 0; i < scenario_.rules.size(); ++i) {
        if (scenario_.rules[i].on != type || pending_.size() >= kMaxPending) continue;
        pending_.push_back({i, peer, now + scenario_.rules[i].after, 0});
    }
}

void ScenarioPlayer::left(int peer) {
    std::erase_if(pending_, [peer](const Pending& p) { return p.peer == peer; });
}

std::vector<Action> ScenarioPlayer::due(double now) {
    std::vector<Pending*> ready;
    for (Pending& p : pending_)
        if (p.next <= now) ready.push_back(&p);
    std::stable_sort(ready.begin(), ready.end(), [](const Pending* a, const Pending* b) { return a->next < b->next; });

    std::vector<Action> actions;
    for (Pending* p : ready) {
        const Rule& rule = scenario_.rules[p->rule];
        if (rule.disconnect) actions.push_back({p->peer, nullptr, true, true});
        else actions.push_back({p->peer, withClock(rule.send, now), rule.reliable, false});
        ++p->done;
        // A late repeat is not caught up in a burst: the next one is a full period away.
        p->next += rule.every;
        if (p->next <= now) p->next = now + rule.every;
    }
    std::erase_if(pending_, [this](const Pending& p) {
        const int times = scenario_.rules[p.rule].times;
        return times != 0 && p.done >= times;
    });
    return actions;
}

}  // namespace gameserver

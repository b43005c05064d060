#pragma once
// What the test game server plays: rules that send messages to a client (or
// disconnect it) when the client sends a message of a given type, after a
// delay, once or repeatedly.
//
// Scenario file: a JSON object {"rules": [rule, ...]}, each rule an object:
//   "on"        type of the received message that starts the rule ("join", ...)
//   "after"     seconds from that message to the first action (default 0)
//   "every"     seconds between repeats (at least 0.01; default: no repeat)
//   "times"     how many actions in all (default 1, or unlimited with "every")
//   "send"      the message to send to that client, or
//   "disconnect" true: disconnect that client instead
//   "reliable"  whether "send" goes reliably (default true)
// In a sent message every string "$now" becomes the server clock in seconds.
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/json.h"

namespace gameserver {

struct Rule {
    std::string on;
    double after = 0;
    double every = 0;  // 0: no repeat
    int times = 1;     // 0: unlimited
    zan::Json send;
    bool disconnect = false;
    bool reliable = true;
};

struct Scenario {
    std::vector<Rule> rules;
};

// Reads a scenario; throws std::runtime_error naming the rule and the member
// for anything that is not a scenario.
Scenario parseScenario(const zan::Json& document);

// One thing the server must do now.
struct Action {
    int peer = 0;
    zan::Json message;  // null for a disconnect
    bool reliable = true;
    bool disconnect = false;
};

// Plays a scenario: received messages arm rules for their sender; due()
// hands out the actions whose time has come.
class ScenarioPlayer {
public:
    explicit ScenarioPlayer(Scenario scenario);

    void received(int peer, const zan::Json& message, double now);
    // Forgets everything still pending for the peer.
    void left(int peer);
    // The actions due at `now`, in the order of their times.
    std::vector<Action> due(double now);
    std::size_t pendingCount() const { return pending_.size(); }

private:
    struct Pending {
        std::size_t rule;  // index into the scenario's rules
        int peer;
        double next;
        int done;
    };

    Scenario scenario_;
    std::deque<Pending> pending_;
};

}  // namespace gameserver

#pragma once
// What the test game server plays: rules that send messages to a client (or
// disconnect it) when the client sends a message of a given type, after a
// delay, once or repeatedly.
//
// Scenario file: a JSON object {"rules": [rule, ...], "character": {...}},
// each rule an object:
//   "on"        type of the received message that starts the rule ("join", ...)
//   "when"      an object: the rule starts only when the received message has
//               each of these members with an equal value (default: always)
//   "after"     seconds from that message to the first action (default 0)
//   "every"     seconds between repeats (at least 0.01; default: no repeat)
//   "times"     how many actions in all (default 1, or unlimited with "every")
//   "send"      the message to send to that client, or
//   "reply"     a reply computed from the received message:
//               "chat"  every joined client gets {"t": "chat", "name": the
//                       sender's player name, "text": the message's "text"};
//               "count" the sender gets {"t": the message's type, "name": its
//                       "name", "args": [how often the rule started for it]}, or
//   "disconnect" true: disconnect that client instead
//   "reliable"  whether "send" or "reply" goes reliably (default true)
// In a sent message every string "$now" becomes the server clock in seconds
// and every string "$name" the player name of the client the rule is for.
// A client's player name is given at its "join": "Player" for the first,
// then "Player2", "Player3" and so on. The optional "character" object gives
// every joined client a character to move (tools/characters.h).
#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/json.h"

namespace gameserver {

enum class Reply { none, chat, count };

struct Rule {
    std::string on;
    zan::Json when;  // null: any message of the type
    double after = 0;
    double every = 0;  // 0: no repeat
    int times = 1;     // 0: unlimited
    zan::Json send;
    Reply reply = Reply::none;
    bool disconnect = false;
    bool reliable = true;
};

struct Scenario {
    std::vector<Rule> rules;
    zan::Json character;  // null: the clients get no characters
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
    // Forgets everything still pending for the peer, and its name.
    void left(int peer);
    // The player name given to the peer at its "join", or "" before it.
    std::string name(int peer) const;
    // The actions due at `now`, in the order of their times.
    std::vector<Action> due(double now);
    std::size_t pendingCount() const { return pending_.size(); }

private:
    struct Pending {
        std::size_t rule;  // index into the scenario's rules
        int peer;
        double next;
        int done;
        zan::Json reply;  // a computed reply, made when the message came
    };

    Scenario scenario_;
    std::deque<Pending> pending_;
    std::map<int, std::string> names_;
    int joins_ = 0;
    // How often each rule started for each peer, for "count" replies.
    std::map<std::pair<std::size_t, int>, int> started_;
};

}  // namespace gameserver

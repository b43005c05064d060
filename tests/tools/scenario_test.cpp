// The test game server's scenarios: rules fired by the message types they
// name, delays and repeats on the server clock, malformed scenarios with
// their reason, player names filled into messages, and bounded triggers.
#include <gtest/gtest.h>

#include "tools/scenario.h"

namespace {

using gameserver::Action;
using gameserver::parseScenario;
using gameserver::ScenarioPlayer;

// Parses rules and client messages alike.
zan::Json json(const std::string& text) {
    return zan::Json::parse(text);
}

// A message with nothing but its type, enough for rules without "when".
zan::Json typed(const std::string& type) {
    return zan::Json(zan::Json::Object{{"t", type}});
}

// Takes only the array of rules and wraps it in the object parseScenario expects, so each test
// shows just its rules.
ScenarioPlayer player(const std::string& rules) {
    return ScenarioPlayer(parseScenario(json(R"({"rules": )" + rules + "}")));
}

// Turns each action into one line, such as "3 {"t":"notice"} unreliable" or "1 disconnect", so
// that peer, content, reliability and order are compared at once.
std::vector<std::string> sent(const std::vector<Action>& actions) {
    std::vector<std::string> texts;
    for (const Action& action : actions)
        texts.push_back(std::to_string(action.peer) + (action.disconnect ? " disconnect" : " " + action.message.dump()) +
                        (action.reliable ? "" : " unreliable"));
    return texts;
}

// received() only queues actions; due() hands over those whose time has come and removes them.
TEST(Scenario, RulesFireForTheSenderOfTheirMessageType) {
    ScenarioPlayer p = player(R"([{"on": "join", "send": {"t": "welcome"}},
                                  {"on": "chat", "send": {"t": "notice"}, "reliable": false}])");
    p.received(2, typed("join"), 1.0);
    // No rule names "input", so this leaves nothing behind.
    p.received(3, typed("input"), 1.0);
    p.received(3, typed("chat"), 1.0);
    EXPECT_EQ(sent(p.due(1.0)), (std::vector<std::string>{R"(2 {"t":"welcome"})", R"(3 {"t":"notice"} unreliable)"}));
    // Asking again much later shows that a rule without "every" fires once.
    EXPECT_TRUE(p.due(5.0).empty());
    EXPECT_EQ(p.pendingCount(), 0u);
}

// From a join at 10.0 the disconnect falls due at 10.25 and the repeats at 10.5, 10.6 and 10.7.
// "$now" becomes the time given to due().
TEST(Scenario, DelaysAndRepeatsFollowTheServerClock) {
    ScenarioPlayer p = player(R"([{"on": "join", "after": 0.5, "every": 0.1, "times": 3, "send": {"at": "$now"}},
                                  {"on": "join", "after": 0.25, "disconnect": true}])");
    p.received(1, typed("join"), 10.0);
    EXPECT_TRUE(p.due(10.2).empty());
    // The disconnect does not cancel the repeats still waiting for the same peer; they go on
    // below.
    EXPECT_EQ(sent(p.due(10.3)), std::vector<std::string>{"1 disconnect"});
    EXPECT_EQ(sent(p.due(10.5)), std::vector<std::string>{R"(1 {"at":10.5})"});
    EXPECT_TRUE(p.due(10.55).empty());
    EXPECT_EQ(sent(p.due(10.6)), std::vector<std::string>{R"(1 {"at":10.6})"});
    // A late poll gets one action, not a burst, and the next one a period later.
    EXPECT_EQ(p.due(11.5).size(), 1u);
    // The three repeats are used up: 10.5, 10.6 and the late one at 11.5.
    EXPECT_TRUE(p.due(20.0).empty());
}

// Without "times" a repeat has no end of its own, and left() is what removes it.
TEST(Scenario, RepeatsWithoutACountRunUntilThePeerLeaves) {
    ScenarioPlayer p = player(R"([{"on": "join", "every": 0.05, "send": {"t": "snapshot", "parts": [{"time": "$now"}]}}])");
    p.received(4, typed("join"), 0);
    p.received(5, typed("join"), 0);
    // "$now" is replaced at any depth, here inside an object in an array.
    EXPECT_EQ(sent(p.due(0)), (std::vector<std::string>{R"(4 {"parts":[{"time":0}],"t":"snapshot"})",
                                                        R"(5 {"parts":[{"time":0}],"t":"snapshot"})"}));
    // The extra 1e-6 keeps rounding in the sums of 0.05 from placing a poll just before its due
    // time. Each poll yields one snapshot for each of the two peers.
    for (int i = 1; i <= 100; ++i) EXPECT_EQ(p.due(i * 0.05 + 1e-6).size(), 2u);
    p.left(4);
    // After peer 4 has left, the first action belongs to peer 5. at() throws on an empty list, so
    // the test also fails if peer 5's repeat was dropped too.
    EXPECT_EQ(sent(p.due(100)).at(0).substr(0, 2), "5 ");
}

// The whole text of the error is compared, so changing a message in the parser means changing it
// here.
TEST(Scenario, MalformedScenariosAreRejectedWithTheirReason) {
    struct Case {
        std::string text;
        std::string message;
    };
    // Rules are numbered from 0: the "after" case has a valid rule first and must blame rule 1.
    // "send", "reply" and "disconnect" exclude one another, so having two is refused with the same
    // message as having none.
    for (const Case& c : std::vector<Case>{
             {"[]", "scenario: expected an object with a \"rules\" array"},
             {R"({"rules": [1]})", "scenario rule 0: must be an object"},
             {R"({"rules": [{"send": {}}]})", "scenario rule 0: \"on\" must name a message type"},
             {R"({"rules": [{"on": "join"}]})",
              "scenario rule 0: needs one of a \"send\" object, a \"reply\" or \"disconnect\": true"},
             {R"({"rules": [{"on": "join", "send": {}, "disconnect": true}]})",
              "scenario rule 0: needs one of a \"send\" object, a \"reply\" or \"disconnect\": true"},
             {R"({"rules": [{"on": "join", "send": "text"}]})",
              "scenario rule 0: needs one of a \"send\" object, a \"reply\" or \"disconnect\": true"},
             {R"({"rules": [{"on": "a", "send": {}}, {"on": "join", "after": -1, "send": {}}]})",
              "scenario rule 1: \"after\" must be a number of seconds, 0 or more"},
             {R"({"rules": [{"on": "join", "every": 0.001, "send": {}}]})",
              "scenario rule 0: \"every\" must be at least 0.01"},
             {R"({"rules": [{"on": "join", "times": 2, "send": {}}]})",
              "scenario rule 0: \"times\" above 1 needs \"every\""},
             {R"({"rules": [{"on": "join", "every": 1, "times": 0.5, "send": {}}]})",
              "scenario rule 0: \"times\" must be a whole number, 1 or more"},
             {R"({"rules": [{"on": "chat", "reply": "echo"}]})",
              "scenario rule 0: \"reply\" must be \"chat\" or \"count\""},
             {R"({"rules": [{"on": "chat", "reply": "chat", "send": {}}]})",
              "scenario rule 0: needs one of a \"send\" object, a \"reply\" or \"disconnect\": true"},
             {R"({"rules": [{"on": "chat", "when": [1], "send": {}}]})",
              "scenario rule 0: \"when\" must be an object"},
             {R"({"rules": [], "character": []})", "scenario: \"character\" must be an object"},
         }) {
        SCOPED_TRACE(c.text);
        try {
            parseScenario(json(c.text));
            // Reached only when parseScenario did not throw. An exception of an unrelated type
            // passes the catch below and fails the test as well.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

// Names are numbered in the order of first joins, whatever the peer numbers are.
TEST(Scenario, PlayersAreNamedAtTheirJoinAndTheNameFillsMessages) {
    ScenarioPlayer p = player(R"([{"on": "join", "send": {"t": "welcome", "name": "$name"}}])");
    EXPECT_EQ(p.name(7), "");
    p.received(7, typed("join"), 0);
    p.received(9, typed("join"), 0);
    p.received(7, typed("join"), 0);  // a second join keeps the name
    // The second join of peer 7 fires the rule again but does not use up a number, so peer 9 is
    // still Player2.
    EXPECT_EQ(sent(p.due(0)), (std::vector<std::string>{R"(7 {"name":"Player","t":"welcome"})",
                                                        R"(9 {"name":"Player2","t":"welcome"})",
                                                        R"(7 {"name":"Player","t":"welcome"})"}));
    p.left(7);
    EXPECT_EQ(p.name(7), "");
    p.received(11, typed("join"), 0);
    // The number goes on counting after a player leaves: peer 11 becomes Player3 though "Player"
    // is free again.
    EXPECT_EQ(p.name(11), "Player3");
}

// Four messages, two answers. Members that "when" does not name, like the token, do not matter.
TEST(Scenario, WhenPicksTheMessagesWhoseMembersMatch) {
    ScenarioPlayer p = player(R"([{"on": "pass_decision", "when": {"buy": true}, "send": {"t": "bought"}},
                                  {"on": "pass_decision", "when": {"buy": false}, "send": {"t": "cancelled"}}])");
    p.received(1, json(R"({"t": "pass_decision", "buy": true, "token": 3})"), 0);
    p.received(1, json(R"({"t": "pass_decision", "buy": false})"), 0);
    // The number 1 is not taken for true, and the message after it, lacking the member, matches
    // neither rule.
    p.received(1, json(R"({"t": "pass_decision", "buy": 1})"), 0);
    p.received(1, json(R"({"t": "pass_decision"})"), 0);
    EXPECT_EQ(sent(p.due(0)), (std::vector<std::string>{R"(1 {"t":"bought"})", R"(1 {"t":"cancelled"})"}));
}

// One chat makes one action for each joined client, the sender included, so the two accepted chats
// give four.
TEST(Scenario, ChatRepliesGoToEveryJoinedClientUnderTheSendersName) {
    ScenarioPlayer p = player(R"([{"on": "chat", "reply": "chat"}])");
    p.received(1, typed("join"), 0);
    p.received(2, typed("join"), 0);
    p.received(3, json(R"({"t": "chat", "text": "who am I"})"), 0);  // never joined: no name, no chat
    p.received(2, json(R"({"t": "chat", "text": "hi all"})"), 0);
    // Text that is not a string is still passed on, as an empty one.
    p.received(1, json(R"({"t": "chat", "text": 5})"), 0);
    EXPECT_EQ(sent(p.due(0)), (std::vector<std::string>{
                                   R"(1 {"name":"Player2","t":"chat","text":"hi all"})",
                                   R"(2 {"name":"Player2","t":"chat","text":"hi all"})",
                                   R"(1 {"name":"Player","t":"chat","text":""})",
                                   R"(2 {"name":"Player","t":"chat","text":""})"}));
}

// The reply repeats the remote's name with the count as its only argument; the client's own "x" is
// not sent back.
TEST(Scenario, CountRepliesCountPerClient) {
    ScenarioPlayer p = player(R"([{"on": "remote", "when": {"name": "Click"}, "reply": "count", "reliable": false}])");
    const zan::Json click = json(R"({"t": "remote", "name": "Click", "args": ["x"]})");
    p.received(1, click, 0);
    p.received(1, click, 0);
    p.received(2, click, 0);
    // Fails the "when" test, so it is neither answered nor counted.
    p.received(2, json(R"({"t": "remote", "name": "Other"})"), 0);
    EXPECT_EQ(sent(p.due(0)), (std::vector<std::string>{R"(1 {"args":[1],"name":"Click","t":"remote"} unreliable)",
                                                        R"(1 {"args":[2],"name":"Click","t":"remote"} unreliable)",
                                                        R"(2 {"args":[1],"name":"Click","t":"remote"} unreliable)"}));
    p.left(1);
    p.received(1, click, 1);
    // Leaving forgets the count: the same peer starts again at 1 instead of going on to 3.
    EXPECT_EQ(sent(p.due(1)), std::vector<std::string>{R"(1 {"args":[1],"name":"Click","t":"remote"} unreliable)"});
}

// Each join would leave an endless repeat waiting, and due() is never called to take any out.
// Without a limit 50000 would pile up; at most 10000 may be kept.
TEST(Scenario, TriggersAreBoundedPerServer) {
    ScenarioPlayer p = player(R"([{"on": "join", "every": 1, "send": {"t": "x"}}])");
    for (int i = 0; i < 50000; ++i) p.received(1, typed("join"), 0);
    EXPECT_LE(p.pendingCount(), 10000u);
}

}  // namespace

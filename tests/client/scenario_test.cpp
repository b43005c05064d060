/*
 * Feeds a ScenarioPlayer made from JSON rules with peer messages and checks the actions it hands
 * back. A test reports a message with received(peer, message, time) and then asks due(time) for
 * what has come due, so time is just a number and nothing waits. The answers are flattened to text
 * and compared whole, peer number first. Malformed scenarios go straight to parseScenario, where
 * the wording of the exception is the result under test.
 */
#include <gtest/gtest.h>

#include "tools/scenario.h"

namespace {

using gameserver::Action;
using gameserver::parseScenario;
using gameserver::ScenarioPlayer;

zan::Json json(const std::string& text) {
    return zan::Json::parse(text);
}

zan::Json typed(const std::string& type) {
    return zan::Json(zan::Json::Object{{"t", type}});
}

// The rules text is pasted in as it stands, so it must be a complete JSON array: `[]` becomes
// {"rules": []}.
ScenarioPlayer player(const std::string& rules) {
    return ScenarioPlayer(parseScenario(json(R"({"rules": )" + rules + "}")));
}

// Only unreliable actions get a suffix, so an expected text without one also asserts reliable
// delivery. A disconnect prints no message, as in "1 disconnect".
std::vector<std::string> sent(const std::vector<Action>& actions) {
    std::vector<std::string> texts;
    for (const Action& action : actions)
        texts.push_back(std::to_string(action.peer) + (action.disconnect ? " disconnect" : " " + action.message.dump()) +
                        (action.reliable ? "" : " unreliable"));
    return texts;
}

TEST(Scenario, RulesFireForTheSenderOfTheirMessageType) {
    ScenarioPlayer p = player(R"([{"on": "join", "send": {"t": "welcome"}},
                                  {"on": "chat", "send": {"t": "notice"}, "reliable": false}])");
    p.received(2, typed("join"), 1.0);
    // No rule names "input", so this message must add nothing to the two actions expected below.
    p.received(3, typed("input"), 1.0);
    p.received(3, typed("chat"), 1.0);
    EXPECT_EQ(sent(p.due(1.0)), (std::vector<std::string>{R"(2 {"t":"welcome"})", R"(3 {"t":"notice"} unreliable)"}));
    // A rule without "every" fires once per trigger, so a much later poll finds nothing and
    // nothing stays pending.
    EXPECT_TRUE(p.due(5.0).empty());
    EXPECT_EQ(p.pendingCount(), 0u);
}

TEST(Scenario, DelaysAndRepeatsFollowTheServerClock) {
    ScenarioPlayer p = player(R"([{"on": "join", "after": 0.5, "every": 0.1, "times": 3, "send": {"at": "$now"}},
                                  {"on": "join", "after": 0.25, "disconnect": true}])");
    p.received(1, typed("join"), 10.0);
    // The join at 10.0 puts the disconnect at 10.25 and the first send at 10.5, so 10.2 is too
    // early for both. The sends still come after the disconnect action has been handed out, since
    // left() is not called here.
    EXPECT_TRUE(p.due(10.2).empty());
    EXPECT_EQ(sent(p.due(10.3)), std::vector<std::string>{"1 disconnect"});
    EXPECT_EQ(sent(p.due(10.5)), std::vector<std::string>{R"(1 {"at":10.5})"});
    EXPECT_TRUE(p.due(10.55).empty());
    EXPECT_EQ(sent(p.due(10.6)), std::vector<std::string>{R"(1 {"at":10.6})"});
    // A late poll gets one action, not a burst, and the next one a period later.
    EXPECT_EQ(p.due(11.5).size(), 1u);
    EXPECT_TRUE(p.due(20.0).empty());
}

TEST(Scenario, RepeatsWithoutACountRunUntilThePeerLeaves) {
    ScenarioPlayer p = player(R"([{"on": "join", "every": 0.05, "send": {"t": "snapshot", "parts": [{"time": "$now"}]}}])");
    p.received(4, typed("join"), 0);
    p.received(5, typed("join"), 0);
    EXPECT_EQ(sent(p.due(0)), (std::vector<std::string>{R"(4 {"parts":[{"time":0}],"t":"snapshot"})",
                                                        R"(5 {"parts":[{"time":0}],"t":"snapshot"})"}));
    // The extra 1e-6 keeps rounding in i * 0.05 from putting a poll just before the due time,
    // which would give 0 actions instead of one for each of the two peers.
    for (int i = 1; i <= 100; ++i) EXPECT_EQ(p.due(i * 0.05 + 1e-6).size(), 2u);
    p.left(4);
    // Peer 4 came first in the poll at time 0, so a leftover action of its would show at the front
    // here. at(0) throws on an empty list, so peer 5 must still be repeating.
    EXPECT_EQ(sent(p.due(100)).at(0).substr(0, 2), "5 ");
}

TEST(Scenario, MalformedScenariosAreRejectedWithTheirReason) {
    struct Case {
        std::string text;
        std::string message;
    };
    // Rules are numbered from 0 in the messages, so the case with a good first rule and a bad
    // second one expects "rule 1".
    for (const Case& c : std::vector<Case>{
             {"[]", "scenario: expected an object with a \"rules\" array"},
             {R"({"rules": [1]})", "scenario rule 0: must be an object"},
             {R"({"rules": [{"send": {}}]})", "scenario rule 0: \"on\" must name a message type"},
             {R"({"rules": [{"on": "join"}]})", "scenario rule 0: needs either a \"send\" object or \"disconnect\": true"},
             {R"({"rules": [{"on": "join", "send": {}, "disconnect": true}]})",
              "scenario rule 0: needs either a \"send\" object or \"disconnect\": true"},
             {R"({"rules": [{"on": "join", "send": "text"}]})",
              "scenario rule 0: needs either a \"send\" object or \"disconnect\": true"},
             {R"({"rules": [{"on": "a", "send": {}}, {"on": "join", "after": -1, "send": {}}]})",
              "scenario rule 1: \"after\" must be a number of seconds, 0 or more"},
             {R"({"rules": [{"on": "join", "every": 0.001, "send": {}}]})",
              "scenario rule 0: \"every\" must be at least 0.01"},
             {R"({"rules": [{"on": "join", "times": 2, "send": {}}]})",
              "scenario rule 0: \"times\" above 1 needs \"every\""},
             {R"({"rules": [{"on": "join", "every": 1, "times": 0.5, "send": {}}]})",
              "scenario rule 0: \"times\" must be a whole number, 1 or more"},
         }) {
        SCOPED_TRACE(c.text);
        try {
            parseScenario(json(c.text));
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

TEST(Scenario, TriggersAreBoundedPerServer) {
    ScenarioPlayer p = player(R"([{"on": "join", "every": 1, "send": {"t": "x"}}])");
    // Each join would leave a repeating action pending, 50000 in all, so the count stays within
    // 10000 only if further triggers are turned away.
    for (int i = 0; i < 50000; ++i) p.received(1, typed("join"), 0);
    EXPECT_LE(p.pendingCount(), 10000u);
}

}  // namespace

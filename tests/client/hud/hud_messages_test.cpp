// The social overlay's state as the server's messages and the chat input
// change it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "client/hud/hud.h"

namespace {

using social::Hud;
using zan::Json;

Json parse(const std::string& text) {
    return Json::parse(text);
}

// Ids in the order the hud holds its rows, so comparing two results compares the order as well as
// who is listed.
std::vector<std::int64_t> listedIds(const Hud& hud) {
    std::vector<std::int64_t> ids;
    for (const social::Entry& entry : hud.players) ids.push_back(entry.id);
    return ids;
}

TEST(HudMessages, PlayersKeepOneRandomPlaceWhateverTheServerOrder) {
    Hud hud;
    // A fixed seed makes the drawn keys, and with them the order of the rows, the same on every
    // run.
    hud.rng.seed(7);
    hud.onMessage(parse(R"({"t":"players","list":[{"id":1,"n":"a"},{"id":2,"n":"b"},{"id":3,"n":"c"}]})"), 0);
    const std::vector<std::int64_t> first = listedIds(hud);
    // The same three ids in another order. Each id already has its key, so the rows must come out
    // as they did after the first message.
    hud.onMessage(parse(R"({"t":"players","list":[{"id":3,"n":"c"},{"id":1,"n":"a"},{"id":2,"n":"b"}]})"), 0);
    EXPECT_EQ(listedIds(hud), first);
    EXPECT_EQ(hud.orderKeys.size(), 3u);
    for (const auto& [id, key] : hud.orderKeys) {
        EXPECT_GE(key, 0.0);
        EXPECT_LT(key, 1.0);
    }
    // Someone who stays keeps the key, a newcomer draws one, and the keys
    // of those no longer listed are forgotten.
    const double keyOfTwo = hud.orderKeys.at(2);
    // Players 1 and 3 leave, 2 stays and 9 is new, so two keys remain. The key of 2 must be the
    // very same number, or its row could jump when somebody else joins.
    hud.onMessage(parse(R"({"t":"players","list":[{"id":2},{"id":9}]})"), 0);
    EXPECT_EQ(hud.orderKeys.at(2), keyOfTwo);
    EXPECT_EQ(hud.orderKeys.size(), 2u);
    EXPECT_TRUE(hud.orderKeys.contains(9));
}

TEST(HudMessages, PlayerIdChurnKeepsStateForTheListedOnly) {
    Hud hud;
    // The sender's id is negative so that it cannot meet the ids 1 to 5000 of the loop below. It
    // is in no player list: what is kept for it later hangs on its toast alone.
    hud.onMessage(parse(R"({"t":"friendreq","from":-5,"name":"Ann"})"), 0);
    for (int id = 1; id <= 5000; ++id) {
        hud.retries[id] = {1, 0};  // as a failed headshot leaves it
        hud.onMessage(parse(R"({"t":"players","list":[{"id":)" + std::to_string(id) + "}]}"), 0);
    }
    EXPECT_EQ(hud.orderKeys.size(), 1u);
    EXPECT_TRUE(hud.orderKeys.contains(5000));
    // The friend request's sender keeps its count while its toast is up.
    hud.retries[-5] = {3, 0};
    // The empty list drops the key and the count of 5000, the last one listed. The count of -5 is
    // then the one entry left in retries.
    hud.onMessage(parse(R"({"t":"players","list":[]})"), 0);
    EXPECT_TRUE(hud.orderKeys.empty());
    ASSERT_EQ(hud.retries.size(), 1u);
    EXPECT_EQ(hud.retries.at(-5).first, 3);
}

TEST(HudMessages, PlayerRowsReadTheirMembersWithDefaults) {
    Hud hud;
    hud.onMessage(parse(R"({"t":"players","list":[{"id":5.9,"n":"Ann","a":true,
        "ls":[{"n":"Score","v":12.6},{"n":"Team","v":"Red"},{"v":true}]}]})"),
                  0);
    ASSERT_EQ(hud.players.size(), 1u);
    const social::Entry& entry = hud.players[0];
    // Ids are cut toward zero, so 5.9 gives 5.
    EXPECT_EQ(entry.id, 5);
    EXPECT_EQ(entry.name, "Ann");
    EXPECT_TRUE(entry.showIcon);
    ASSERT_EQ(entry.stats.size(), 3u);
    EXPECT_EQ(entry.stats[0].name, "Score");
    // Numeric values are rounded to the nearest whole number, unlike ids: 12.6 shows as 13, where
    // cutting would give 12.
    EXPECT_EQ(entry.stats[0].value, "13");
    EXPECT_EQ(entry.stats[1].value, "Red");
    // The third stat has no name, and its value is neither a number nor a string. Both read as
    // empty text, but the stat keeps its place, so the count is still 3.
    EXPECT_EQ(entry.stats[2].name, "");
    EXPECT_EQ(entry.stats[2].value, "");
}

TEST(HudMessages, IdsOutsideTheIntegerRangeReadAsTheDefault) {
    Hud hud;
    // 1e300 and -1e19 do not fit in 64 bits and "7" is a string, so all three read as 0 and the
    // set holds that once. Converting a double outside the range of the integer type is undefined
    // in C++, so the range has to be checked before the conversion.
    hud.onMessage(parse(R"({"t":"welcome","friends":[1e300,-1e19,"7",42,-3.7]})"), 0);
    EXPECT_EQ(hud.friends, (std::set<std::int64_t>{0, 42, -3}));
    // Just past the largest 64-bit integer, about 9.22e18.
    hud.onMessage(parse(R"({"t":"friendreq","from":9.3e18,"name":"x"})"), 0);
    ASSERT_EQ(hud.toasts.size(), 1u);
    EXPECT_EQ(hud.toasts[0].id, 0);
    hud.onMessage(parse(R"({"t":"players","list":[{"id":1e20}]})"), 0);
    ASSERT_EQ(hud.players.size(), 1u);
    EXPECT_EQ(hud.players[0].id, 0);
}

// A selection of -1 means nobody is selected.
TEST(HudMessages, SelectedPlayerIsClearedWhenHeLeavesOrBecomesAFriend) {
    Hud hud;
    hud.onMessage(parse(R"({"t":"players","list":[{"id":1},{"id":2}]})"), 0);
    hud.selected = 2;
    hud.onMessage(parse(R"({"t":"players","list":[{"id":2}]})"), 0);
    EXPECT_EQ(hud.selected, 2);
    hud.onMessage(parse(R"({"t":"players","list":[{"id":1}]})"), 0);
    EXPECT_EQ(hud.selected, -1);

    hud.selected = 1;
    // Player 3 is not in the list and still becomes a friend. The selection stays, because it is
    // cleared when the new friend is the selected player.
    hud.onMessage(parse(R"({"t":"friend_status","id":3})"), 0);
    EXPECT_EQ(hud.selected, 1);
    hud.onMessage(parse(R"({"t":"friend_status","id":1})"), 0);
    EXPECT_EQ(hud.selected, -1);
    EXPECT_EQ(hud.friends, (std::set<std::int64_t>{1, 3}));
}

TEST(HudMessages, ToastsAreUniquePerSenderAtMostFourAndBadgesCountDown) {
    Hud hud;
    // A friend request stays for 20 seconds from its arrival: 5 + 20 = 25.
    hud.onMessage(parse(R"({"t":"friendreq","from":10,"name":"Ann"})"), 5);
    // The repeated request is dropped whole. It neither renames the toast nor extends it, or until
    // would be 26.
    hud.onMessage(parse(R"({"t":"friendreq","from":10,"name":"Other name"})"), 6);
    ASSERT_EQ(hud.toasts.size(), 1u);
    EXPECT_EQ(hud.toasts[0].name, "Ann");
    EXPECT_EQ(hud.toasts[0].until, 25);
    EXPECT_EQ(hud.toasts[0].since, 5);
    EXPECT_FALSE(hud.toasts[0].badge);

    // With the friend request these make five toasts, one more than is kept, so the oldest goes. A
    // badge stays 7 seconds: 8 + 7 = 15.
    for (const char* name : {"First", "Second", "Third", "Fourth"})
        hud.onMessage(Json(Json::Object{{"t", "badge"}, {"name", name}}), 8);
    ASSERT_EQ(hud.toasts.size(), 4u);
    EXPECT_EQ(hud.toasts.front().id, -1);  // the friend request was pushed out
    // Badges have no sender, so they are given ids counting down from -1, which keeps them
    // distinct from one another.
    EXPECT_EQ(hud.toasts.back().id, -4);
    EXPECT_EQ(hud.toasts.back().name, "Fourth");
    EXPECT_EQ(hud.toasts.back().until, 15);
    EXPECT_TRUE(hud.toasts.back().badge);
    // A friend request whose sender id equals a badge's id is taken for a duplicate.
    hud.onMessage(parse(R"({"t":"friendreq","from":-2,"name":"x"})"), 9);
    EXPECT_EQ(hud.toasts.size(), 4u);
    // The duplicate is turned away before room is made for it. Otherwise the toast with id -1
    // would have been pushed out and -2 would be in front.
    EXPECT_EQ(hud.toasts.front().id, -1);
}

TEST(HudMessages, HealthFractionStaysWithinTheBar) {
    struct Case {
        const char* message;
        double fraction;
    };
    // The maximum is 100 when the message has none, so 25 gives 0.25, while 250 gives 2.5 and is
    // held to 1. Infinity over infinity is not a number, and comparisons with that are false, so
    // an ordinary clamp would let it through; it has to come out as 0. Infinity over 10 is a full
    // bar, and 5 over infinity an empty one.
    for (const Case& c : std::vector<Case>{{R"({"t":"hp","v":25})", 0.25},
                                           {R"({"t":"hp","v":250})", 1},
                                           {R"({"t":"hp","v":-5})", 0},
                                           {R"({"t":"hp","v":nan,"m":10})", 0},
                                           {R"({"t":"hp","v":1e999,"m":1e999})", 0},
                                           {R"({"t":"hp","v":1e999,"m":10})", 1},
                                           {R"({"t":"hp","v":5,"m":1e999})", 0}}) {
        SCOPED_TRACE(c.message);
        Hud hud;
        hud.onMessage(parse(c.message), 0);
        EXPECT_EQ(hud.healthFraction(), c.fraction);
    }
}

TEST(HudMessages, HealthNoticeAndUnknownTypes) {
    struct Case {
        const char* message;
        double hp, hpMax;
    };
    // The maximum is held to at least 1, which keeps the health fraction from dividing by zero: 0,
    // -5, nan and -inf all become 1, while infinity stays. A value that is not a number leaves
    // health at 100, and messages of an unknown or absent type change neither number.
    for (const Case& c : std::vector<Case>{{R"({"t":"hp","v":40})", 40, 100},
                                           {R"({"t":"hp","v":40,"m":0})", 40, 1},
                                           {R"({"t":"hp","v":40,"m":-5})", 40, 1},
                                           {R"({"t":"hp","v":"x","m":250})", 100, 250},
                                           {R"({"t":"hp","v":40,"m":nan})", 40, 1},
                                           {R"({"t":"hp","v":1e999,"m":-inf})", HUGE_VAL, 1},
                                           {R"({"t":"hp","v":40,"m":1e999})", 40, HUGE_VAL},
                                           {R"({"t":"hpx","v":3})", 100, 100},
                                           {R"({"v":3})", 100, 100}}) {
        SCOPED_TRACE(c.message);
        Hud hud;
        hud.onMessage(parse(c.message), 0);
        EXPECT_EQ(hud.hp, c.hp);
        EXPECT_EQ(hud.hpMax, c.hpMax);
        // Holds for the unknown types too, so a new Hud shows the health panel before any "hp"
        // message arrives.
        EXPECT_TRUE(hud.hpShown);
    }
    Hud hud;
    hud.onMessage(parse(R"({"t":"notice","text":"Round over"})"), 3);
    EXPECT_EQ(hud.notice, "Round over");
    // A notice stays for 4 seconds: 3 + 4 = 7.
    EXPECT_EQ(hud.noticeUntil, 7);
}

TEST(HudMessages, ChatKeepsEightyLinesAndThreeBubblesPerSpeaker) {
    Hud hud;
    // A chat message with an empty name or an empty text leaves no history line and no bubble.
    hud.onMessage(parse(R"({"t":"chat","name":"","text":"hi"})"), 0);
    hud.onMessage(parse(R"({"t":"chat","name":"Ann","text":""})"), 0);
    EXPECT_TRUE(hud.chatHistory.empty());
    EXPECT_TRUE(hud.bubbles.empty());

    // Message i arrives at time i. Of the 81, the first falls out of the history, and the bubbles
    // keep 79, 80 and 81.
    for (int i = 1; i <= 81; ++i)
        hud.onMessage(Json(Json::Object{{"t", "chat"}, {"name", "Ann"}, {"text", std::to_string(i)}}), i);
    ASSERT_EQ(hud.chatHistory.size(), 80u);
    EXPECT_EQ(hud.chatHistory.front(), "Ann: 2");
    EXPECT_EQ(hud.chatHistory.back(), "Ann: 81");
    const auto& queue = hud.bubbles.at("Ann");
    ASSERT_EQ(queue.size(), 3u);
    EXPECT_EQ(queue.front().text, "79");
    // A bubble lasts 6 seconds from its own message: 81 + 6 = 87.
    EXPECT_EQ(queue.back().until, 87);
}

TEST(HudMessages, ScrolledBackChatKeepsShowingTheSameMessages) {
    Hud hud;
    auto say = [&] { hud.onMessage(parse(R"({"t":"chat","name":"Ann","text":"hi"})"), 0); };
    say();
    say();
    say();
    say();
    say();
    say();
    // The scroll counts entries back from the newest. While it is not 0, each new message raises
    // it by one, up to one less than the number of entries; with six entries, 5 is the furthest
    // back.
    hud.chatScroll = 5;
    say();
    EXPECT_EQ(hud.chatScroll, 6u);
    say();  // 8 entries: capped at 7
    say();
    hud.chatScroll = 8;
    say();
    EXPECT_EQ(hud.chatScroll, 9u);
    // At 0 the view follows the newest message, so a new one must not raise it.
    hud.chatScroll = 0;
    say();
    EXPECT_EQ(hud.chatScroll, 0u);
}

TEST(HudMessages, SubmitChatSendsAnythingButPureWhiteSpace) {
    std::vector<std::string> sent;
    Hud hud;
    hud.send = [&](const Json& message) { sent.push_back(message.dump()); };
    hud.chatScroll = 3;
    // Blank input is refused without side effects: nothing is sent, the text stays in the field
    // and the scroll keeps its place.
    for (const char* blank : {"", " \t \r\n"}) {
        hud.chatInput = blank;
        hud.submitChat();
        EXPECT_EQ(hud.chatInput, blank);
    }
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(hud.chatScroll, 3u);

    // A vertical tab is not among the characters that count as blank, so it is sent.
    hud.chatInput = "\v";
    hud.submitChat();
    hud.chatInput = "  hello  ";
    hud.submitChat();
    // The text goes out untrimmed, with its outer spaces, and the vertical tab is escaped as JSON
    // requires. Sending also empties the field and returns the chat to its newest line.
    EXPECT_EQ(sent, (std::vector<std::string>{R"({"t":"chat","text":"\u000b"})", R"({"t":"chat","text":"  hello  "})"}));
    EXPECT_EQ(hud.chatInput, "");
    EXPECT_EQ(hud.chatScroll, 0u);
}

}  // namespace

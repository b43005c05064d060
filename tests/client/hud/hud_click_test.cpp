// The overlay's answers to left presses and the wheel, on a 1280 x 720
// window unless a test says otherwise.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "client/hud/hud.h"
#include "client/hud/hud_layout.h"

namespace {

using social::Hud;
using zan::Json;

constexpr int W = 1280, H = 720;

class HudClick : public testing::Test {
protected:
    void SetUp() override {
        hud.send = [this](const Json& message) { sent.push_back(message.dump()); };
        hud.onChatFocus = [this](bool focus) { focusCalls.push_back(focus); };
        hud.onSettingsChanged = [this] { ++settingsChanged; };
        hud.onLeave = [this] { ++leaves; };
        hud.rng.seed(1);
    }
    // Players 1 (me), 2 and 3 in this display order.
    void listThree() {
        hud.orderKeys = {{1, 0.1}, {2, 0.2}, {3, 0.3}};
        hud.onMessage(Json::parse(R"({"t":"players","list":[{"id":3,"n":"Cy"},{"id":2,"n":"Bo"},{"id":1,"n":"Me"}]})"),
                      0);
    }
    Hud hud;
    std::vector<std::string> sent;
    std::vector<bool> focusCalls;
    int settingsChanged = 0, leaves = 0;
};

TEST_F(HudClick, ChatButtonTogglesTheChatWithItsFocus) {
    hud.menuOpen = true;
    hud.chatScroll = 4;
    EXPECT_TRUE(hud.click(52, 10, W, H, "Me"));
    EXPECT_TRUE(hud.chatOpen);
    EXPECT_FALSE(hud.menuOpen);
    EXPECT_EQ(hud.chatScroll, 0u);
    EXPECT_TRUE(hud.chatFocused);
    // Inside the window but off the input: focus goes, the click is swallowed.
    EXPECT_TRUE(hud.click(100, 100, W, H, "Me"));
    EXPECT_FALSE(hud.chatFocused);
    // The input field (18, 254, 304, 40).
    EXPECT_TRUE(hud.click(18, 254, W, H, "Me"));
    EXPECT_TRUE(hud.chatFocused);
    EXPECT_TRUE(hud.click(87, 45, W, H, "Me"));
    EXPECT_FALSE(hud.chatOpen);
    EXPECT_EQ(focusCalls, (std::vector<bool>{true, false, true, false}));
    EXPECT_FALSE(hud.click(88, 45, W, H, "Me"));
}

TEST_F(HudClick, StrangersRowsAreSelectedAndBefriended) {
    listThree();
    hud.friends = {3};
    // No stats: list width 190, left edge 1080; rows at 76, 102, 128.
    EXPECT_TRUE(hud.click(1080, 76, W, H, "Me"));  // own row
    EXPECT_EQ(hud.selected, -1);
    EXPECT_TRUE(hud.click(1200, 128, W, H, "Me"));  // a friend's row
    EXPECT_EQ(hud.selected, -1);
    EXPECT_TRUE(hud.click(1269, 127, W, H, "Me"));
    EXPECT_EQ(hud.selected, 2);
    // Its "Add friend" sits under it and pushes the next row down.
    EXPECT_TRUE(hud.click(1086, 128, W, H, "Me"));
    EXPECT_EQ(sent, (std::vector<std::string>{R"({"t":"friend","to":2})"}));
    EXPECT_EQ(hud.selected, -1);
    EXPECT_TRUE(hud.click(1100, 110, W, H, "Me"));
    EXPECT_TRUE(hud.click(1100, 110, W, H, "Me"));
    EXPECT_EQ(hud.selected, -1);
    EXPECT_FALSE(hud.click(1079, 100, W, H, "Me"));
}

TEST_F(HudClick, FriendRequestToastsAnswerOnceAndBadgesTakeNoClicks) {
    hud.onMessage(Json::parse(R"({"t":"badge","name":"B"})"), 0);
    hud.onMessage(Json::parse(R"({"t":"friendreq","from":44,"name":"Ann"})"), 0);
    // Two toasts: the badge's top is 550, the request's 630.
    EXPECT_FALSE(hud.click(W - 200, 600, W, H, "Me"));
    EXPECT_TRUE(hud.click(W - 200, 640, W, H, "Me"));  // body, between nothing
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(hud.click(W - 174, 682, W, H, "Me"));
    EXPECT_EQ(sent, (std::vector<std::string>{R"({"accept":true,"from":44,"t":"friendans"})"}));
    EXPECT_EQ(hud.toasts.back().until, hud.lastDraw);
    hud.lastDraw = 1;  // the next frame: it slides out and takes no click
    EXPECT_FALSE(hud.click(W - 94, 682, W, H, "Me"));

    hud.onMessage(Json::parse(R"({"t":"friendreq","from":45,"name":"Bo"})"), 1);
    EXPECT_TRUE(hud.click(W - 94 + 73, 682 + 21, W, H, "Me"));
    EXPECT_EQ(sent.back(), R"({"accept":false,"from":45,"t":"friendans"})");
}

TEST_F(HudClick, MenuOpensClosesAndSwitchesTabs) {
    EXPECT_TRUE(hud.click(45, 45, W, H, "Me"));
    EXPECT_TRUE(hud.menuOpen);
    // Panel 560 x 440 at (360, 140).
    EXPECT_TRUE(hud.click(360 + 16 + 126, 152, W, H, "Me"));
    EXPECT_EQ(hud.menuTab, 1);
    EXPECT_TRUE(hud.click(700, 400, W, H, "Me"));  // inside: taken, stays open
    EXPECT_TRUE(hud.menuOpen);
    EXPECT_TRUE(hud.click(359, 400, W, H, "Me"));
    EXPECT_FALSE(hud.menuOpen);
    hud.menuOpen = true;
    EXPECT_TRUE(hud.click(360 + 560 - 46, 152, W, H, "Me"));
    EXPECT_FALSE(hud.menuOpen);
}

TEST_F(HudClick, PlayersPageSendsFriendResetAndLeaves) {
    listThree();
    hud.menuOpen = true;
    // Rows at 200, 252, 304; "Add friend" at (780, top + 6, 112, 28). Row 0 is the own one.
    EXPECT_TRUE(hud.click(780, 206, W, H, "Me"));
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(hud.click(780, 258, W, H, "Me"));
    EXPECT_EQ(sent, (std::vector<std::string>{R"({"t":"friend","to":2})"}));
    EXPECT_TRUE(hud.click(900, 550, W, H, "Me"));  // "Leave game" (744, 528, 160, 34)
    EXPECT_EQ(leaves, 1);
    EXPECT_TRUE(hud.menuOpen);
    EXPECT_TRUE(hud.click(376, 528, W, H, "Me"));  // "Reset Character"
    EXPECT_EQ(sent.back(), R"({"t":"reset"})");
    EXPECT_FALSE(hud.menuOpen);
}

TEST_F(HudClick, APressInOverlappingMenuButtonsDoesOnlyTheFirstThing) {
    listThree();
    hud.menuOpen = true;
    hud.menuFirstRow = 1;  // the one row a 300 x 180 window shows is Bo's
    // Panel 280 x 140 at (10, 20): Bo's "Add friend" (150, 86, 112, 28)
    // overlaps "Leave game" (156, 108, 118, 34).
    EXPECT_TRUE(hud.click(200, 110, 300, 180, "Me"));
    EXPECT_EQ(sent, (std::vector<std::string>{R"({"t":"friend","to":2})"}));
    EXPECT_EQ(leaves, 0);
    EXPECT_TRUE(hud.click(200, 120, 300, 180, "Me"));  // below "Add friend"
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(leaves, 1);
}

TEST_F(HudClick, SettingsSwitchesOnlyWhenTheGameOffersThem) {
    hud.menuOpen = true;
    hud.menuTab = 1;
    const social::layout::Menu menu(W, H);
    const Hud::Box shadows = menu.switchBox(0), shiftLock = menu.switchBox(1);
    EXPECT_EQ(shadows.x, 844);
    EXPECT_EQ(shiftLock.y, 268);
    EXPECT_TRUE(hud.click(shadows.x, shadows.y, W, H, "Me"));
    EXPECT_TRUE(hud.click(shiftLock.x + 47, shiftLock.y + 23, W, H, "Me"));
    EXPECT_FALSE(hud.settings.shadows);
    EXPECT_TRUE(hud.settings.shiftLock);
    EXPECT_EQ(settingsChanged, 2);
    hud.shadowsSettable = false;
    hud.shiftLockSettable = false;
    EXPECT_TRUE(hud.click(shadows.x, shadows.y, W, H, "Me"));
    EXPECT_TRUE(hud.click(shiftLock.x, shiftLock.y, W, H, "Me"));
    EXPECT_FALSE(hud.settings.shadows);
    EXPECT_TRUE(hud.settings.shiftLock);
    EXPECT_EQ(settingsChanged, 2);
}

TEST_F(HudClick, SliderFollowsThePointerAlongTheTrack) {
    hud.menuOpen = true;
    hud.menuTab = 1;
    EXPECT_TRUE(hud.click(380, 350, W, H, "Me"));  // hit box starts at x 376, track at 388
    EXPECT_TRUE(hud.sliderDrag);
    EXPECT_EQ(hud.settings.cameraSensitivity, 0);
    EXPECT_EQ(settingsChanged, 0);
    hud.setSens(388 + 252, W, H);
    EXPECT_DOUBLE_EQ(hud.settings.cameraSensitivity, 0.5);
    hud.setSens(5000, W, H);
    EXPECT_EQ(hud.settings.cameraSensitivity, 1);
    hud.setSens(0, 40, H);  // a panel narrower than its margins
    EXPECT_EQ(hud.settings.cameraSensitivity, 0);
}

TEST_F(HudClick, TheWheelScrollsTheMenuToItsLastShownRowAndTheChatOnlyOverItsWindow) {
    std::string list;
    for (int id = 1; id <= 10; ++id) list += (id > 1 ? "," : "") + std::string(R"({"id":)") + std::to_string(id) + "}";
    hud.onMessage(Json::parse(R"({"t":"players","list":[)" + list + "]}"), 0);
    hud.menuOpen = true;
    // The first row once the last of the ten players is the lowest row the
    // menu panel of that height shows.
    const struct {
        int h, firstRow;
    } cases[] = {{180, 9}, {267, 9}, {268, 8}, {400, 6}, {480, 4}, {720, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.h);
        hud.menuFirstRow = 0;
        hud.scrollMenu(-100, W, c.h);
        EXPECT_EQ(hud.menuFirstRow, c.firstRow);
        hud.scrollMenu(1, W, c.h);
        EXPECT_EQ(hud.menuFirstRow, c.firstRow - 1);
    }
    hud.scrollMenu(100, W, H);
    EXPECT_EQ(hud.menuFirstRow, 0);
    hud.menuTab = 1;
    hud.scrollMenu(-3, W, H);
    EXPECT_EQ(hud.menuFirstRow, 0);

    hud.chatHistory = {"a", "b", "c", "d", "e"};
    EXPECT_FALSE(hud.scrollChat(100, 100, 1, W, H));  // closed
    hud.chatOpen = true;
    // The chat window (10, 52, 320, 250).
    for (const auto& [x, y] : {std::pair{9, 100}, {330, 100}, {100, 51}, {100, 302}})
        EXPECT_FALSE(hud.scrollChat(x, y, 1, W, H)) << x << ", " << y;
    EXPECT_EQ(hud.chatScroll, 0u);
    EXPECT_TRUE(hud.scrollChat(10, 52, 2, W, H));
    EXPECT_EQ(hud.chatScroll, 2u);
    EXPECT_TRUE(hud.scrollChat(329, 301, 10, W, H));
    EXPECT_EQ(hud.chatScroll, 4u);  // the oldest entry
    EXPECT_TRUE(hud.scrollChat(100, 100, -10, W, H));
    EXPECT_EQ(hud.chatScroll, 0u);
}

}  // namespace

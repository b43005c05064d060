// The event router, the mouse-lock decision and the "input" message, fed
// with synthetic window events; what they send is captured.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "client/player_input.h"
#include "tests/gui/gui_tree.h"
#include "tests/support/gl_window.h"

namespace {

using zan::Json;
using zan::test::itemOf;

// Fields other than the type, scancode and repeat flag stay zero, so the tests hold for a router
// that goes by the event type and the physical key, not by the key symbol or the state field.
SDL_Event key(SDL_Scancode scancode, bool pressed, bool repeat = false) {
    SDL_Event event{};
    event.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.scancode = scancode;
    event.key.repeat = repeat ? 1 : 0;
    return event;
}

// Without a position the click is at (0, 0), the window's top-left corner; tests in which the
// place matters pass one.
SDL_Event button(Uint8 which, bool pressed, int x = 0, int y = 0) {
    SDL_Event event{};
    event.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = which;
    event.button.x = x;
    event.button.y = y;
    return event;
}

// Carries the relative movement that turns the camera. The absolute position stays (0, 0), so a
// test that drags something on screen has to fill in x and y itself.
SDL_Event motion(int xrel, int yrel) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.xrel = xrel;
    event.motion.yrel = yrel;
    return event;
}

// Holds everything the input functions read or change, with a recorder in place of the network.
// Each test gets a fresh fixture, so key states, fire times and sent messages don't carry over;
// the debug console's open state does, as it is not kept here.
class PlayerInput : public testing::Test {
protected:
    // Starts each test as a welcomed player, because most input is held back before the welcome. A
    // failed assertion here keeps the test body from running without a window.
    void SetUp() override {
        ASSERT_TRUE(gl.ok()) << SDL_GetError();
        frame.width = gl.width();
        frame.height = gl.height();
        status.welcomed = true;
        status.playerName = "Ann";
        status.text = "playing as Ann";
    }
    // False means that the session should end; the tests of quitting check this result, the others
    // look at the state and messages left behind.
    bool route(const SDL_Event& event) { return routeEvent(event, controls, hud, context); }
    // The messages sent so far, as text; all of them must have gone reliably.
    std::vector<std::string> reliableSent() {
        std::vector<std::string> texts;
        for (const auto& [text, reliable] : sent) {
            EXPECT_TRUE(reliable) << text;
            texts.push_back(text);
        }
        // Emptying the list makes each call report just what was sent since the one before, so a
        // test can check its steps one by one.
        sent.clear();
        return texts;
    }

    // The pixel positions in the tests below, for the tool bar, the menu's slider and the dialog's
    // buttons, are worked out for this size and have to change with it.
    GlWindow gl{1280, 720};
    Controls controls;
    social::Hud hud;
    FrameClock frame;
    SessionStatus status;
    MazeRound maze;
    std::vector<ToolSlot> tools;
    // The message's JSON text and whether it was to go reliably. Texts are compared whole, so the
    // expected ones list their keys in alphabetical order, as the dump writes them.
    std::vector<std::pair<std::string, bool>> sent;
    int settingsSaved = 0;
    // Declared last because members are built in declaration order and this one is built from
    // those above. It sees their later changes, so a test can set the maze mode or the time after
    // SetUp and the next call goes by it.
    InputContext context{gl.window(), frame, status, maze, tools,
                         [this](const Json& message, bool reliable) { sent.emplace_back(message.dump(), reliable); },
                         [this] { ++settingsSaved; }};
};

using Texts = std::vector<std::string>;

TEST_F(PlayerInput, NumberKeysPickToolsThatExist) {
    // Keys count from 1 and slots from 0: key 3 sends slot 2, the last of three, while key 4 would
    // be slot 3, one past the end.
    tools.resize(3);
    route(key(SDL_SCANCODE_1, true));
    route(key(SDL_SCANCODE_3, true));
    route(key(SDL_SCANCODE_4, true));  // only three tools
    route(key(SDL_SCANCODE_2, true, true));  // a repeat does nothing
    route(key(SDL_SCANCODE_2, false));
    EXPECT_EQ(reliableSent(), (Texts{R"({"slot":0,"t":"tool"})", R"({"slot":2,"t":"tool"})"}));
}

TEST_F(PlayerInput, BackspaceDropsAndELetsALobbySpectate) {
    route(key(SDL_SCANCODE_BACKSPACE, true));
    route(key(SDL_SCANCODE_E, true));  // outside the lobby E does nothing
    // The same key now has a meaning: the mode decides what E does at the moment of the press.
    maze.mode = "lobby";
    route(key(SDL_SCANCODE_E, true));
    EXPECT_EQ(reliableSent(), (Texts{R"({"t":"drop"})", R"({"action":"spectate","t":"maze_action"})"}));
}

TEST_F(PlayerInput, KeyTableFollowsPressesAndReleases) {
    route(key(SDL_SCANCODE_W, true));
    EXPECT_TRUE(controls.keys[SDL_SCANCODE_W]);
    route(key(SDL_SCANCODE_W, false));
    EXPECT_FALSE(controls.keys[SDL_SCANCODE_W]);

    route(key(SDL_SCANCODE_SPACE, true));
    EXPECT_TRUE(controls.jumpLatch);
    // Cleared by hand, as sending the movement does, so that the next check shows the repeat
    // setting it again. Space is the exception here: for tools, firing and Shift a repeat does
    // nothing.
    controls.jumpLatch = false;
    route(key(SDL_SCANCODE_SPACE, true, true));  // a held Space jumps again
    EXPECT_TRUE(controls.jumpLatch);

    // A scancode past the end of the key table must not be used as an index, or it would write
    // outside the table.
    route(key(static_cast<SDL_Scancode>(kKeyStateSize + 3), true));  // beyond the table: ignored
    EXPECT_TRUE(reliableSent().empty());
}

TEST_F(PlayerInput, LeftShiftSwitchesShiftLockWhenTheGameOffersIt) {
    route(key(SDL_SCANCODE_LSHIFT, true));
    EXPECT_TRUE(hud.settings.shiftLock);
    EXPECT_EQ(settingsSaved, 1);
    route(key(SDL_SCANCODE_LSHIFT, true, true));
    route(key(SDL_SCANCODE_LSHIFT, false));
    EXPECT_TRUE(hud.settings.shiftLock);

    // A welcome can withdraw the offer. The player's own choice stays as it was, but Shift no
    // longer changes it and nothing is saved. Choice and offer are kept apart, and the mouse-lock
    // decision needs both.
    hud.onMessage(Json::parse(R"({"t":"welcome","opts":{"shiftlock":false}})"), 0);
    route(key(SDL_SCANCODE_LSHIFT, true));
    EXPECT_TRUE(hud.settings.shiftLock);
    EXPECT_EQ(settingsSaved, 1);
}

TEST_F(PlayerInput, FiringInAMazeRoundAtMostEvery130Milliseconds) {
    controls.yaw = 0.5;
    route(key(SDL_SCANCODE_F, true));  // no maze round
    maze.mode = "maze";
    // The shot at 10 sets the next possible time to 10.13. The press at 10.1 is before it and is
    // lost, not queued; the one at exactly 10.13 fires and moves the limit to 10.26.
    frame.now = 10;
    route(key(SDL_SCANCODE_F, true));
    route(key(SDL_SCANCODE_F, true, true));  // held: repeats are ignored
    frame.now = 10.1;
    route(key(SDL_SCANCODE_F, true));  // too soon
    frame.now = 10.13;
    route(key(SDL_SCANCODE_F, true));
    EXPECT_EQ(reliableSent(), (Texts{R"({"action":"fire","t":"maze_action","yaw":0.5})",
                                     R"({"action":"fire","t":"maze_action","yaw":0.5})"}));
    EXPECT_DOUBLE_EQ(controls.nextFireTime, 10.26);

    // While a round is ending F sends nothing, even though the time limit has long passed.
    maze.ending = true;
    frame.now = 20;
    route(key(SDL_SCANCODE_F, true));
    EXPECT_TRUE(reliableSent().empty());

    // A click in the world fires and activates.
    maze.ending = false;
    // The time is still 20, so this click also shows that the refused press used up no shot. Fire
    // goes out before activate, and the click shares the limit with the F key.
    route(button(SDL_BUTTON_LEFT, true, 640, 300));
    EXPECT_EQ(reliableSent(),
              (Texts{R"({"action":"fire","t":"maze_action","yaw":0.5})", R"({"down":true,"t":"activate"})"}));
}

TEST_F(PlayerInput, ClicksOnTheToolBarPickAToolElseActivate) {
    // Three slots of 64 pixels with gaps of 6 take 3 * 64 + 2 * 6 = 204, centred in 1280 from
    // (1280 - 204) / 2 = 538. Both edges of a slot count as inside: 601 is the last column of the
    // first slot, and 678 is the first of the third.
    tools.resize(3);  // slots from x = 538, 70 apart, y from 642 to 705
    route(button(SDL_BUTTON_LEFT, true, 538, 642));
    route(button(SDL_BUTTON_LEFT, true, 601, 705));
    route(button(SDL_BUTTON_LEFT, true, 678, 680));
    // The release over the bar is still sent as the end of an activation, although the press
    // picked a tool and started none.
    route(button(SDL_BUTTON_LEFT, false, 678, 680));
    EXPECT_EQ(reliableSent(), (Texts{R"({"slot":0,"t":"tool"})", R"({"slot":0,"t":"tool"})", R"({"slot":2,"t":"tool"})",
                                     R"({"down":false,"t":"activate"})"}));

    route(button(SDL_BUTTON_LEFT, true, 602, 670));  // the gap between two slots
    route(button(SDL_BUTTON_LEFT, true, 538, 641));  // just above the bar
    controls.mouseLocked = true;                      // a locked mouse clicks in the world
    route(button(SDL_BUTTON_LEFT, true, 538, 642));
    EXPECT_EQ(reliableSent(), (Texts{R"({"down":true,"t":"activate"})", R"({"down":true,"t":"activate"})",
                                     R"({"down":true,"t":"activate"})"}));
}

TEST_F(PlayerInput, PointerPositionsAreScaledToDrawablePixels) {
    // A window half the drawable's size in each direction stands for a high-density display, so
    // positions double: 101 becomes 202 and 51 becomes 102. Without this step clicks there would
    // miss what is drawn.
    GlWindow small{320, 200};
    ASSERT_TRUE(small.ok());
    const SDL_Point point = drawablePoint(small.window(), 101, 51, 640, 400);
    EXPECT_EQ(point.x, 202);
    EXPECT_EQ(point.y, 102);
    const SDL_Point noWindow = drawablePoint(nullptr, 3, 4, 640, 400);  // taken as 1 x 1
    EXPECT_EQ(noWindow.x, 1920);
    EXPECT_EQ(noWindow.y, 1600);
}

TEST_F(PlayerInput, RightDragLooksAroundAndTheWheelZooms) {
    route(motion(100, 0));  // no button held: no look
    EXPECT_EQ(controls.yaw, 0);
    route(button(SDL_BUTTON_RIGHT, true));
    EXPECT_TRUE(controls.rightDrag);
    route(motion(100, 10));
    // A drag turns by 0.008 radians a pixel: 100 to the right take 0.8 off the yaw, and 10 down
    // add 0.08 to the starting pitch of 0.45.
    EXPECT_DOUBLE_EQ(controls.yaw, -0.8);
    EXPECT_DOUBLE_EQ(controls.pitch, 0.45 + 0.08);
    route(button(SDL_BUTTON_RIGHT, false));
    EXPECT_FALSE(controls.rightDrag);
    route(motion(100, 0));
    EXPECT_DOUBLE_EQ(controls.yaw, -0.8);

    // Zero is the slowest setting, not a standstill: 100 pixels still turn by 0.16, which is
    // 0.0016 a pixel.
    hud.settings.cameraSensitivity = 0;  // the locked mouse looks too, at the player's speed
    controls.mouseLocked = true;
    route(motion(100, 0));
    EXPECT_DOUBLE_EQ(controls.yaw, -0.8 - 0.16);

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    // The whole and the fractional count are both filled in, as SDL does for a real wheel. One
    // notch up brings the camera 1.5 nearer, from 20 to 18.5.
    wheel.wheel.y = 1;
    wheel.wheel.preciseY = 1;
    route(wheel);
    EXPECT_EQ(controls.targetDistance, 18.5);
    route(button(SDL_BUTTON_MIDDLE, true));  // other buttons do nothing
    EXPECT_TRUE(reliableSent().empty());
}

// The releases of keys and buttons held at this moment may go to another window. Without the reset
// the character would walk on, jump once more and the camera would follow the mouse with no button
// down.
TEST_F(PlayerInput, LosingTheWindowFocusLetsGoOfEverything) {
    route(key(SDL_SCANCODE_W, true));
    route(key(SDL_SCANCODE_SPACE, true));
    route(button(SDL_BUTTON_RIGHT, true));
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    route(focus);
    EXPECT_FALSE(controls.keys[SDL_SCANCODE_W]);
    EXPECT_FALSE(controls.jumpLatch);
    EXPECT_FALSE(controls.rightDrag);
}

TEST_F(PlayerInput, QuitEndsTheSession) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_FALSE(route(quit));
    EXPECT_TRUE(route(motion(1, 1)));
}

TEST_F(PlayerInput, DebugConsoleOnlyForItsAccount) {
    // The console's state belongs to the process, not to the fixture, so the test compares with
    // what it found instead of assuming it closed, and its two switching presses put it back.
    const bool wasOpen = debugConsoleOpen();
    route(key(SDL_SCANCODE_F9, true));
    EXPECT_EQ(debugConsoleOpen(), wasOpen);

    status.playerName = "Brantle";
    status.text = "playing as Brantle";
    // Opening the console prints a heading with the status text to the error stream, closing it
    // prints nothing, so the expected text depends on the state found.
    testing::internal::CaptureStderr();
    route(key(SDL_SCANCODE_F9, true));
    const std::string opened = testing::internal::GetCapturedStderr();
    EXPECT_EQ(debugConsoleOpen(), !wasOpen);
    EXPECT_EQ(opened, wasOpen ? "" : "Zandrel Player console - playing as Brantle\n");
    route(key(SDL_SCANCODE_F9, true, true));  // repeats do nothing
    EXPECT_EQ(debugConsoleOpen(), !wasOpen);
    route(key(SDL_SCANCODE_F9, true));
    EXPECT_EQ(debugConsoleOpen(), wasOpen);

    // The name alone is not enough: without the welcome the same key does nothing.
    status.welcomed = false;
    route(key(SDL_SCANCODE_F9, true));
    EXPECT_EQ(debugConsoleOpen(), wasOpen);
}

TEST_F(PlayerInput, MouseLockDecision) {
    struct Case {
        bool welcomed;
        double distance;
        std::string_view mode;
        bool shiftLock, offered;
        bool firstPerson, locked;
    };
    // A distance of 0.5 means first person, except in the lobby and in maze play, and first person
    // locks the mouse by itself. Otherwise the lock needs both the player's choice and the game's
    // offer, which is how the last row locks without first person. Before the welcome neither
    // happens.
    const Case cases[] = {
        {true, 20, "", false, true, false, false}, {true, 0.5, "", false, true, true, true},
        {false, 0.5, "", true, true, false, false}, {true, 20, "", true, true, false, true},
        {true, 20, "", true, false, false, false}, {true, 0.5, "lobby", false, true, false, false},
        {true, 0.5, "maze", true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.welcomed << " " << c.distance << " " << c.mode << " " << c.shiftLock
                                        << " " << c.offered);
        status.welcomed = c.welcomed;
        maze.mode = c.mode;
        // The offer reaches the overlay through a welcome message, as in play. The cases share one
        // set of objects, so each sets all the inputs anew.
        hud.onMessage(Json(Json::Object{{"t", "welcome"}, {"opts", Json::Object{{"shiftlock", c.offered}}}}), 0);
        controls.targetDistance = c.distance;
        hud.settings.shiftLock = c.shiftLock;
        decideMouseLock(controls, hud, context);
        EXPECT_EQ(controls.firstPerson, c.firstPerson);
        EXPECT_EQ(controls.mouseLocked, c.locked);
    }
}

TEST_F(PlayerInput, InputGoesUnreliablyAtMostEvery33Milliseconds) {
    controls.lastInput = {};  // long ago
    status.welcomed = false;
    // The key table is kept up even before the welcome, which is why this W still shows as z = -1
    // in the first message after it.
    route(key(SDL_SCANCODE_W, true));
    sendMovement(controls, hud, false, context);
    EXPECT_TRUE(sent.empty());  // not before the welcome

    status.welcomed = true;
    // A tap that begins and ends between two messages leaves no key down for the next one to see.
    // The latch remembers it until a message has carried it.
    route(key(SDL_SCANCODE_SPACE, true));
    route(key(SDL_SCANCODE_SPACE, false));
    sendMovement(controls, hud, false, context);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, R"({"jump":true,"lock":false,"t":"input","x":0,"yaw":0,"z":-1})");
    EXPECT_FALSE(sent[0].second);
    EXPECT_FALSE(controls.jumpLatch);  // the tap went out once

    route(key(SDL_SCANCODE_SPACE, true));
    route(key(SDL_SCANCODE_SPACE, false));
    // This interval runs on a real clock, not on the frame's time, so a call right after the last
    // message is too early. Clearing the latch here would lose the jump.
    sendMovement(controls, hud, false, context);  // too soon: nothing, the jump waits
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_TRUE(controls.jumpLatch);

    // Moving the last send back by 40 ms passes the limit of 33 without sleeping. The jump that
    // waited goes out with this message.
    controls.lastInput -= std::chrono::milliseconds(40);
    controls.mouseLocked = true;
    maze.mode = "maze";  // a maze round never reports the lock
    sendMovement(controls, hud, false, context);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].first, R"({"jump":true,"lock":false,"t":"input","x":0,"yaw":0,"z":-1})");
}

TEST_F(PlayerInput, DemoWalksOnlyOnceWelcomed) {
    controls.lastInput = {};
    status.welcomed = false;
    // Time would already turn the demo's camera at 5, so unchanged values show that the welcome
    // holds it back.
    frame.now = 5;
    sendMovement(controls, hud, true, context);
    EXPECT_EQ(controls.yaw, 0);
    EXPECT_EQ(controls.targetDistance, 20);
    EXPECT_TRUE(sent.empty());

    status.welcomed = true;
    route(key(SDL_SCANCODE_S, true));  // the keys do not steer a demo
    sendMovement(controls, hud, true, context);
    ASSERT_EQ(sent.size(), 1u);
    const Json message = Json::parse(sent[0].first);
    EXPECT_DOUBLE_EQ(message.at("yaw").num(), 1.5);
    // The demo walks forward (-1) with a sideways part of 0.4, both turned by the yaw. At 1.5 that
    // gives about x = -0.97 and z = -0.47, while the held S would have pushed the other way.
    EXPECT_DOUBLE_EQ(message.at("x").num(), 0.4 * std::cos(1.5) - std::sin(1.5));
    EXPECT_DOUBLE_EQ(message.at("z").num(), -std::cos(1.5) - 0.4 * std::sin(1.5));
    EXPECT_EQ(controls.targetDistance, 14);
}

// A text field that takes the keyboard gets the keys' releases; the release
// that runs when it takes the focus keeps the character from walking on.
TEST_F(PlayerInput, TextFocusStopsAHeldMovementKey) {
    controls.lastInput = {};
    route(key(SDL_SCANCODE_W, true));
    route(key(SDL_SCANCODE_SPACE, true));
    // Clears the movement keys and the jump latch together. The message still goes out, now with
    // zeros, which is what tells the server to stop the character.
    releaseKeys(controls);  // a text field took the keyboard; W's release goes there
    sendMovement(controls, hud, false, context);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, R"({"jump":false,"lock":false,"t":"input","x":0,"yaw":0,"z":0})");
}

// The GUI's share of the events: one button and one TextBox on a
// drawable as large as the window, so window and drawable pixels agree.
class PlayerInputGui : public PlayerInput {
protected:
    void SetUp() override {
        // The base comes first, since it checks the window and sets the frame size and the
        // welcome.
        PlayerInput::SetUp();
        gui.playerGui = zan::Instance::create("PlayerGui", "");
        gui.userInputService = zan::Instance::create("UserInputService", "");
        gui.items.push_back(itemOf(goButton, 100, 100, 50, 20));
        gui.items.push_back(itemOf(box, 100, 200, 50, 20));
        // The plain fixture leaves the GUI out of the context, so its clicks go straight to the
        // tool bar or the world. Here the router asks the GUI as well.
        context.gui = &gui;
    }
    guiclient::Gui gui;
    std::shared_ptr<zan::Instance> goButton = zan::Instance::create("TextButton", "Go");
    std::shared_ptr<zan::Instance> box = zan::Instance::create("TextBox", "Name");
};

TEST_F(PlayerInputGui, AClickOnAButtonActivatesItInsteadOfTheWorld) {
    std::vector<std::string> fired;
    // The signals are told apart by name because their order counts: up, then click, then
    // activated. Each handler owns a copy of its name, as it outlives the loop.
    for (auto [signal, name] : {std::pair{&goButton->MouseButton1Up, "up"}, std::pair{&goButton->MouseButton1Click, "click"},
                                std::pair{&goButton->Activated, "activated"}})
        signal->connect([&fired, name = std::string(name)](const std::vector<zan::Value>&) { fired.push_back(name); });
    route(button(SDL_BUTTON_LEFT, true, 110, 105));
    route(button(SDL_BUTTON_LEFT, false, 120, 110));
    EXPECT_EQ(fired, (std::vector<std::string>{"up", "click", "activated"}));
    EXPECT_EQ(gui.pressed, nullptr);
    // Pressed on the button, released elsewhere: no click, and the world
    // still hears nothing of it.
    route(button(SDL_BUTTON_LEFT, true, 110, 105));
    route(button(SDL_BUTTON_LEFT, false, 500, 500));
    EXPECT_EQ(fired.size(), 4u);
    EXPECT_TRUE(reliableSent().empty());
    // Outside any GUI object the click goes to the world.
    route(button(SDL_BUTTON_LEFT, true, 500, 500));
    route(button(SDL_BUTTON_LEFT, false, 500, 500));
    EXPECT_EQ(reliableSent(), (Texts{R"({"down":true,"t":"activate"})", R"({"down":false,"t":"activate"})"}));
}

TEST_F(PlayerInputGui, AFocusedTextBoxTakesKeysAndText) {
    route(button(SDL_BUTTON_LEFT, true, 110, 205));
    ASSERT_EQ(gui.focused, box);
    route(key(SDL_SCANCODE_BACKSPACE, true));  // edits the box, drops no tool
    // A key press alone writes nothing into the box: its characters come as separate text events,
    // so the result is "hi" without a w. The key table is not touched either, or the character
    // would walk while the player types.
    route(key(SDL_SCANCODE_W, true));
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "hi");
    route(text);
    EXPECT_EQ(box->string("Text", ""), "hi");
    EXPECT_FALSE(controls.keys[SDL_SCANCODE_W]);
    // Return gives up the focus here; with no box focused the same key opens the chat.
    route(key(SDL_SCANCODE_RETURN, true));
    EXPECT_EQ(gui.focused, nullptr);
    route(key(SDL_SCANCODE_W, true));  // the keys are the player's again, and the scripts'
    EXPECT_TRUE(controls.keys[SDL_SCANCODE_W]);
    // Keys that reach the game are also published as properties of this service, under names such
    // as Key_W, which are false until set.
    EXPECT_TRUE(gui.userInputService->boolean("Key_W", false));
    EXPECT_TRUE(reliableSent().empty());
}

}  // namespace

namespace {

// Takes UTF-8 and cuts it to SDL's fixed text buffer, always with a closing zero. The "%s" keeps a
// percent sign in the text from being read as a format.
SDL_Event typed(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::snprintf(event.text.text, sizeof event.text.text, "%s", text);
    return event;
}

// Connects the overlay's own outlets. Its send callback has no reliability argument, so its
// messages are recorded as reliable and can be checked in one list with the router's, in the order
// they went out.
class PlayerInputOverlay : public PlayerInput {
protected:
    void SetUp() override {
        PlayerInput::SetUp();
        hud.send = [this](const Json& message) { sent.emplace_back(message.dump(), true); };
        hud.onChatFocus = [this](bool focused) { focusCalls.push_back(focused); };
    }
    std::vector<bool> focusCalls;
};

TEST_F(PlayerInputOverlay, ReturnOpensTheChatWhichTakesEveryKeyUntilEscape) {
    route(key(SDL_SCANCODE_RETURN, true));
    EXPECT_TRUE(hud.chatOpen);
    EXPECT_TRUE(hud.chatFocused);
    // The second character takes two bytes, C3 A9. Backspace has to remove both, since dropping
    // just one would leave broken UTF-8 in the line.
    route(typed("h\xC3\xA9"));
    route(key(SDL_SCANCODE_W, true));  // the chat's, not the character's
    EXPECT_FALSE(controls.keys[SDL_SCANCODE_W]);
    route(key(SDL_SCANCODE_BACKSPACE, true, true));  // repeats too: a whole character
    EXPECT_EQ(hud.chatInput, "h");
    route(typed("i"));
    // Sending empties the line but keeps the chat focused: the text typed below still arrives, and
    // the focus callback hears one opening and one closing in all.
    route(key(SDL_SCANCODE_KP_ENTER, true));
    EXPECT_EQ(reliableSent(), (Texts{R"({"t":"chat","text":"hi"})"}));
    EXPECT_EQ(hud.chatInput, "");

    // The limit is 240 bytes, not characters. With 239 in place a single byte still fits, while a
    // longer text is refused entirely instead of being cut, perhaps in the middle of a character.
    hud.chatInput = std::string(239, 'x');
    route(typed("ab"));  // 241 bytes: dropped whole
    route(typed("c"));
    EXPECT_EQ(hud.chatInput.size(), 240u);

    // The first Escape is used up by the chat, so the menu stays closed. The unsent line is kept,
    // but text typed from now on does not reach it.
    route(key(SDL_SCANCODE_ESCAPE, true));
    EXPECT_FALSE(hud.chatOpen);
    EXPECT_FALSE(hud.chatFocused);
    EXPECT_FALSE(hud.menuOpen);
    EXPECT_EQ(focusCalls, (std::vector<bool>{true, false}));
    route(typed("z"));
    EXPECT_EQ(hud.chatInput.size(), 240u);
}

TEST_F(PlayerInputOverlay, EscapeOpensTheMenuWhichStopsMovementAndTheLockAndScrollsWithTheWheel) {
    hud.settings.shiftLock = true;
    route(key(SDL_SCANCODE_ESCAPE, true));
    EXPECT_TRUE(hud.menuOpen);
    route(key(SDL_SCANCODE_RETURN, true));  // no chat while the menu is open
    EXPECT_FALSE(hud.chatOpen);
    controls.rightDrag = true;
    // An open menu beats the player's shift lock, and the decision also ends a running camera
    // drag, so the pointer is free for the menu.
    decideMouseLock(controls, hud, context);
    EXPECT_FALSE(controls.mouseLocked);
    EXPECT_FALSE(controls.rightDrag);

    // Set directly, as a key held since before the menu opened would be. The message is still
    // sent, with no movement in it.
    controls.keys[SDL_SCANCODE_W] = true;
    controls.lastInput = {};
    sendMovement(controls, hud, false, context);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Json::parse(sent[0].first).at("z").num(), 0);

    Json::Array list;
    for (int id = 1; id <= 10; ++id) list.push_back(Json::Object{{"id", id}});
    hud.onMessage(Json::Object{{"t", "players"}, {"list", list}}, 0);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -3;
    // Each notch down moves the list by one row. From row 3 another 10 would reach 13, but the
    // last useful first row is 10 - 6 = 4. The wheel belongs to the menu meanwhile, so the camera
    // stays at its distance.
    route(wheel);
    EXPECT_EQ(hud.menuFirstRow, 3);
    wheel.wheel.y = -10;
    route(wheel);
    EXPECT_EQ(hud.menuFirstRow, 4);  // 10 players, 6 rows shown
    EXPECT_EQ(controls.targetDistance, 20);

    route(key(SDL_SCANCODE_ESCAPE, true));
    EXPECT_FALSE(hud.menuOpen);
}

TEST_F(PlayerInputOverlay, SliderDragSetsTheSensitivityAndSavesOnRelease) {
    hud.menuOpen = true;
    // The slider is on this tab, and its track takes a press at its very end.
    hud.menuTab = 1;
    route(button(SDL_BUTTON_LEFT, true, 388, 350));  // the track's left end
    EXPECT_TRUE(hud.sliderDrag);
    EXPECT_TRUE(reliableSent().empty());  // the overlay took the press
    SDL_Event move = motion(10, 0);
    // The slider follows the pointer's position, not the relative movement. The track is 504
    // pixels wide, so 252 from its left end is the middle and gives 0.5.
    move.motion.x = 388 + 252;
    move.motion.y = 350;
    route(move);
    EXPECT_DOUBLE_EQ(hud.settings.cameraSensitivity, 0.5);
    EXPECT_EQ(settingsSaved, 0);
    // The setting changes during the drag but is saved once, at the release, to spare a save for
    // each motion. As over the tool bar, the release still goes out as the end of an activation.
    route(button(SDL_BUTTON_LEFT, false, 640, 350));
    EXPECT_FALSE(hud.sliderDrag);
    EXPECT_EQ(settingsSaved, 1);
    EXPECT_EQ(reliableSent(), (Texts{R"({"down":false,"t":"activate"})"}));
}

}  // namespace

namespace {

// An offer of the purchase dialog is open: it is modal.
class PlayerInputDialog : public PlayerInputOverlay {
protected:
    // The offer is made last, so each test starts with the dialog open and nothing sent yet.
    void SetUp() override {
        PlayerInputOverlay::SetUp();
        context.passDialog = &dialog;
        dialog.offer(Json::parse(R"({"t":"pass_offer","token":7,"name":"Sword","affordable":true})"), "");
    }
    // As the tests use it, state 0 is closed, 1 an open offer, and 2 a purchase that was sent and
    // waits for its result.
    PassDialog dialog;
};

TEST_F(PlayerInputDialog, TheOpenDialogTakesEveryEventButQuit) {
    route(key(SDL_SCANCODE_W, true));
    route(key(SDL_SCANCODE_RETURN, true));
    route(typed("hi"));
    route(button(SDL_BUTTON_LEFT, true, 640, 100));  // outside its buttons
    route(button(SDL_BUTTON_LEFT, false, 640, 100));
    route(button(SDL_BUTTON_LEFT, true, 10, 10));  // the overlay's menu button
    route(button(SDL_BUTTON_RIGHT, true, 640, 100));
    // The decision that would free the mouse has not run since the offer came, so the router
    // itself has to ignore this motion, or the camera would turn behind the dialog.
    controls.mouseLocked = true;  // as it was before the offer came
    route(motion(100, 0));
    EXPECT_FALSE(controls.keys[SDL_SCANCODE_W]);
    EXPECT_FALSE(hud.chatOpen);
    EXPECT_FALSE(hud.menuOpen);
    EXPECT_FALSE(controls.rightDrag);
    EXPECT_EQ(controls.yaw, 0);
    EXPECT_EQ(dialog.state, 1);
    EXPECT_TRUE(reliableSent().empty()) << "no activate, no chat";
    EXPECT_FALSE(route(SDL_Event{.type = SDL_QUIT}));
}

TEST_F(PlayerInputDialog, BuyNowSendsTheDecisionThroughTheOverlay) {
    // The offer's panel (385, 214, 510, 292): Buy now at (747, 448, 124, 38).
    route(key(SDL_SCANCODE_ESCAPE, true, true));  // a repeat does nothing
    // The middle of the button: 747 + 62 = 809 and 448 + 19 = 467. The panel is centred, (1280 -
    // 510) / 2 = 385 from the left. The answer carries the offer's token, 7.
    route(button(SDL_BUTTON_LEFT, true, 809, 467));
    EXPECT_EQ(dialog.state, 2);
    EXPECT_EQ(reliableSent(), (Texts{R"({"buy":true,"t":"pass_decision","token":7})"}));
    route(button(SDL_BUTTON_LEFT, false, 809, 467));
    EXPECT_TRUE(reliableSent().empty()) << "the release is the dialog's too";

    // Escape lets go of a dialog that waits; the keys are the player's again.
    route(key(SDL_SCANCODE_ESCAPE, true));
    EXPECT_EQ(dialog.state, 0);
    EXPECT_FALSE(hud.menuOpen);
    route(key(SDL_SCANCODE_W, true));
    EXPECT_TRUE(controls.keys[SDL_SCANCODE_W]);
}

TEST_F(PlayerInputDialog, EscapeCancelsTheOfferAndClosesAResult) {
    // Declining is an answer too, and it carries the same token as a purchase would.
    route(key(SDL_SCANCODE_ESCAPE, true));
    EXPECT_EQ(dialog.state, 0);
    EXPECT_EQ(reliableSent(), (Texts{R"({"buy":false,"t":"pass_decision","token":7})"}));
    // A result opens the dialog again even after it was closed. The menu staying shut proves it:
    // with no dialog open, this Escape would have gone to the menu. Closing a result sends
    // nothing.
    dialog.result(Json::parse(R"({"t":"pass_result","status":"owned"})"));
    route(key(SDL_SCANCODE_ESCAPE, true));
    EXPECT_EQ(dialog.state, 0);
    EXPECT_FALSE(hud.menuOpen);
    EXPECT_TRUE(reliableSent().empty());
}

TEST_F(PlayerInputDialog, NeitherTheMouseLockNorMovementWhileItIsOpen) {
    hud.settings.shiftLock = true;
    // The dialog masks this key without clearing it, so the same W moves the character as soon as
    // the dialog is gone, with no new press.
    controls.keys[SDL_SCANCODE_W] = true;
    controls.lastInput = {};
    decideMouseLock(controls, hud, context);
    EXPECT_FALSE(controls.mouseLocked);
    sendMovement(controls, hud, false, context);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, R"({"jump":false,"lock":false,"t":"input","x":0,"yaw":0,"z":0})");

    dialog.state = 0;
    decideMouseLock(controls, hud, context);
    EXPECT_TRUE(controls.mouseLocked);
    // Lets the second message pass the interval, as hardly any time has gone by since the first.
    controls.lastInput = {};
    sendMovement(controls, hud, false, context);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].first, R"({"jump":false,"lock":true,"t":"input","x":0,"yaw":0,"z":-1})");
}

}  // namespace

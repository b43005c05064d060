// The GUI runtime's input: keys and text for the scripts and TextBoxes,
// presses, hover and the wheel, on hand-made item lists.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/gui/gui.h"
#include "tests/gui/gui_tree.h"

namespace {

using guiclient::Gui;
using zan::Instance;
using zan::test::itemOf;
using zan::test::node;

// Records each firing of a signal as "<what>" followed by its arguments.
struct Log {
    std::vector<std::string> lines;
    // The handler keeps a pointer to this Log and its own copy of the label, so the Log must stay
    // where it is while the signal can still fire.
    void watch(zan::Signal& signal, const std::string& what) {
        signal.connect([this, what](const std::vector<zan::Value>& args) {
            std::string line = what;
            for (const zan::Value& arg : args) {
                // Numbers lose their fraction: 10.0 is logged as 10, and 2.9 would be 2. A value
                // of a type not tested for here adds nothing to the line.
                if (const double* n = std::get_if<double>(&arg)) line += " " + std::to_string(static_cast<int>(*n));
                else if (const bool* b = std::get_if<bool>(&arg)) line += *b ? " true" : " false";
                else if (const zan::InstRef* ref = std::get_if<zan::InstRef>(&arg)) {
                    const auto input = ref->lock();
                    // An input object shows as its type and key, and the bool argument follows it,
                    // so a press of A is logged as "began Keyboard:A false".
                    line += " " + input->string("UserInputType", "") + ":" + input->string("KeyCode", "");
                }
            }
            lines.push_back(line);
        });
    }
};

class GuiInput : public testing::Test {
protected:
    // Fills the members by hand, without calling load(). The service must exist before the log can
    // connect to its signals.
    void SetUp() override {
        gui.playerGui = Instance::create("PlayerGui", "");
        gui.userInputService = Instance::create("UserInputService", "");
        gui.enableTextInput = [this](bool on) { textInput.push_back(on); };
        log.watch(gui.userInputService->InputBegan, "began");
        log.watch(gui.userInputService->InputEnded, "ended");
    }
    // Puts the rectangle straight into the item list, without a layout. Items added later lie
    // above earlier ones, which the wheel test relies on.
    std::shared_ptr<Instance> add(const std::string& className, double x, double y, double w, double h) {
        auto inst = node(className, className, gui.playerGui);
        gui.items.push_back(itemOf(inst, x, y, w, h));
        return inst;
    }

    Gui gui;
    Log log;
    std::vector<bool> textInput;
};

TEST(KeyName, NamesTheListedKeysAndUnknownForTheRest) {
    // The pairs sit at the ends of the ranges: 4 and 29 for the letters, 30 and 38 for One to
    // Nine. Zero comes after Nine, at 39, so a digit's name does not follow from its value. -1 and
    // 512 try numbers below and above the listed keys.
    const std::vector<std::pair<int, std::string>> cases = {
        {4, "A"},      {29, "Z"},          {30, "One"},        {38, "Nine"},       {39, "Zero"},
        {40, "Return"}, {42, "Backspace"}, {44, "Space"},      {58, "F1"},         {69, "F12"},
        {79, "Right"}, {82, "Up"},         {225, "LeftShift"}, {229, "RightShift"}, {88, "Unknown"},
        {227, "Unknown"}, {230, "Unknown"}, {-1, "Unknown"},   {512, "Unknown"}};
    for (const auto& [scancode, name] : cases) EXPECT_EQ(guiclient::keyName(scancode), name) << scancode;
}

TEST_F(GuiInput, KeysReachTheScriptsOncePerPress) {
    gui.key(4, true, false);
    gui.key(4, true, true);  // auto-repeat: nothing
    EXPECT_TRUE(gui.userInputService->boolean("Key_A", false));
    gui.key(4, false, false);
    gui.key(230, true, false);
    // The fallback is the opposite of the expected value, so a Key_A that was missing altogether
    // would fail here too.
    EXPECT_FALSE(gui.userInputService->boolean("Key_A", true));
    EXPECT_TRUE(gui.userInputService->boolean("Key_Unknown", false));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"began Keyboard:A false", "ended Keyboard:A false",
                                                    "began Keyboard:Unknown false"}));
}

TEST_F(GuiInput, PressOnAButtonEdgesAndRelease) {
    auto button = add("TextButton", 10, 10, 20, 20);
    Log events;
    events.watch(button->MouseButton1Down, "down");
    // The button covers 10 up to but not including 30 on both axes: 10 and 29 hit, 30 misses.
    EXPECT_FALSE(gui.mouseDown(30, 15, 1));  // right edge is outside
    EXPECT_FALSE(gui.mouseDown(15, 30, 1));  // bottom edge too
    EXPECT_EQ(gui.pressed, nullptr);
    EXPECT_TRUE(gui.mouseDown(10, 10, 1));
    EXPECT_EQ(gui.pressed, button);
    EXPECT_EQ(events.lines, (std::vector<std::string>{"down 10 10"}));
    // The true says that the GUI took the press. The two misses above are logged as well, with
    // false, so only the last line is compared.
    EXPECT_EQ(log.lines.back(), "began MouseButton1:Unknown true");
    EXPECT_EQ(gui.pointerTarget(29, 29), button);
}

TEST_F(GuiInput, TextBoxFocusEditingAndBlur) {
    auto box = add("TextBox", 0, 0, 100, 20);
    box->set("Text", std::string("old"));
    Log events;
    events.watch(box->Focused, "focused");
    events.watch(box->FocusLost, "lost");
    EXPECT_TRUE(gui.mouseDown(5, 5, 1));
    EXPECT_EQ(gui.focused, box);
    EXPECT_EQ(gui.pressed, nullptr);  // a TextBox is never pressed
    EXPECT_TRUE(box->boolean("IsFocused", false));
    // ClearTextOnFocus is not set here, and focusing then empties the box, so "old" is gone. The
    // "?" fallback tells an empty Text from a missing one.
    EXPECT_EQ(box->string("Text", "?"), "");
    // Three bytes: h, then C3 A9, which is one letter in UTF-8. A Backspace that removed a single
    // byte would leave a broken character behind.
    gui.textInput("h\xC3\xA9");
    gui.textKey(42, true);  // the two-byte character goes whole
    EXPECT_EQ(box->string("Text", "?"), "h");
    gui.textKey(80, true);  // arrows do nothing
    gui.textKey(40, true);  // single line: Return ends the focus
    EXPECT_EQ(gui.focused, nullptr);
    EXPECT_FALSE(box->boolean("IsFocused", true));
    // The argument of FocusLost is true because Return ended the focus; a press elsewhere gives
    // false, as a later test shows.
    EXPECT_EQ(events.lines, (std::vector<std::string>{"focused", "lost true"}));
    EXPECT_EQ(textInput, (std::vector<bool>{true, false}));
}

TEST_F(GuiInput, BackspaceOnContinuationBytesOnlyLeavesEmpty) {
    auto box = add("TextBox", 0, 0, 100, 20);
    gui.mouseDown(1, 1, 1);
    // Set after the press, since focusing would have cleared it. Neither byte has a lead byte
    // before it, so the search back for the character's start must stop at the beginning of the
    // text.
    box->set("Text", std::string("\x80\x80"));
    gui.textKey(42, true);
    EXPECT_EQ(box->string("Text", "?"), "");
    gui.textKey(42, true);
    EXPECT_EQ(box->string("Text", "?"), "");
}

TEST_F(GuiInput, MultiLineReturnKeepsTheFocusAndEscapeBlurs) {
    auto box = add("TextBox", 0, 0, 100, 20);
    box->set("MultiLine", true);
    // Without this the press below would clear the "a" that the test builds on.
    box->set("ClearTextOnFocus", false);
    box->set("Text", std::string("a"));
    gui.mouseDown(1, 1, 1);
    // 88 works as a Return key here although keyName calls it "Unknown". This press alone adds the
    // line break, because the 40 after it is a release.
    gui.textKey(88, true);
    gui.textKey(40, false);  // releases are ignored
    EXPECT_EQ(box->string("Text", "?"), "a\n");
    EXPECT_EQ(gui.focused, box);
    gui.textKey(41, true);
    EXPECT_EQ(gui.focused, nullptr);
}

TEST_F(GuiInput, MaxLengthCutsTypedText) {
    auto box = add("TextBox", 0, 0, 100, 20);
    box->set("ClearTextOnFocus", false);
    gui.mouseDown(1, 1, 1);
    // Each case types "ef" after "abcd". A limit of 5 leaves room for the e only; 0 and -2 mean no
    // limit; 3.9 counts as 3 and also shortens the text already there; 1e12 must not turn into a
    // small limit when made an integer.
    const std::vector<std::pair<double, std::string>> cases = {
        {5, "abcde"}, {0, "abcdef"}, {-2, "abcdef"}, {3.9, "abc"}, {1e12, "abcdef"}};
    for (const auto& [maxLength, expected] : cases) {
        box->set("Text", std::string("abcd"));
        box->set("MaxLength", maxLength);
        gui.textInput("ef");
        EXPECT_EQ(box->string("Text", "?"), expected) << maxLength;
    }
}

TEST_F(GuiInput, PressesElsewhereBlurAndOtherBoxesStayUnfocused) {
    auto box = add("TextBox", 0, 0, 100, 20);
    auto fixed = add("TextBox", 0, 40, 100, 20);
    fixed->set("TextEditable", false);
    Log events;
    events.watch(box->FocusLost, "lost");
    gui.mouseDown(1, 1, 1);
    // Drops the line of the focusing press, so that the comparison below sees the next press
    // alone.
    log.lines.clear();
    // A press on nothing is not taken, yet it still ends the focus and still reaches the scripts.
    EXPECT_FALSE(gui.mouseDown(300, 300, 1));
    EXPECT_EQ(events.lines, (std::vector<std::string>{"lost false"}));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"began MouseButton1:Unknown false"}));
    EXPECT_TRUE(gui.mouseDown(1, 45, 1));  // not editable: taken without focus
    EXPECT_EQ(gui.focused, nullptr);
    EXPECT_TRUE(gui.mouseDown(1, 1, 3));  // the right button never focuses
    EXPECT_EQ(gui.focused, nullptr);
    EXPECT_EQ(gui.pressed, nullptr);
}

TEST_F(GuiInput, HoverEntersLeavesAndMoves) {
    auto first = add("TextButton", 0, 0, 10, 10);
    auto second = add("TextButton", 20, 0, 10, 10);
    Log events;
    // Both buttons write to one log, so the order of events between them is checked as well.
    for (const auto& [inst, name] : {std::pair{first, "first"}, std::pair{second, "second"}}) {
        events.watch(inst->MouseEnter, std::string(name) + " enter");
        events.watch(inst->MouseLeave, std::string(name) + " leave");
        events.watch(inst->MouseMoved, std::string(name) + " moved");
    }
    gui.mouseMove(1, 1);
    gui.mouseMove(2, 2);
    gui.mouseMove(21, 3);
    // One move can fire several signals: enter comes before moved, and the old button's leave
    // before the new one's enter. Leave carries the new position, 21 3, and not the last one
    // inside the button.
    EXPECT_EQ(events.lines, (std::vector<std::string>{"first enter 1 1", "first moved 1 1", "first moved 2 2",
                                                      "first leave 21 3", "second enter 21 3", "second moved 21 3"}));
    EXPECT_EQ(gui.userInputService->vec2("MouseLocation", {}).x, 21);
    EXPECT_EQ(gui.hovered, (std::vector<std::shared_ptr<Instance>>{second}));
}

TEST_F(GuiInput, WheelScrollsTheTopmostEnabledScrollingFrame) {
    auto lower = add("ScrollingFrame", 0, 0, 100, 100);
    auto upper = add("ScrollingFrame", 0, 0, 100, 100);
    // A disabled frame lets the wheel through to the one below it instead of using it up.
    upper->set("ScrollingEnabled", false);
    add("TextButton", 0, 0, 100, 100);  // other objects above do not stop the wheel
    EXPECT_TRUE(Gui::scrollItems(gui.items, 50, 50, 1));
    // One step of 1 moves the canvas by -48 from 0; the scroll itself does not hold the position
    // at 0.
    EXPECT_EQ(lower->vec2("CanvasPosition", {}).y, -48);
    EXPECT_EQ(upper->vec2("CanvasPosition", {}).y, 0);
    EXPECT_FALSE(Gui::scrollItems(gui.items, 150, 50, 1));
}

}  // namespace

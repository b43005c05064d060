// The player's keyboard, text, mouse and wheel as seen by the GUI objects
// and the local scripts.
#include <cmath>
#include <cstdint>
#include <string>

#include "client/gui/gui.h"
#include "core/utf8_text.h"
#include "gui/hit_test.h"

namespace guiclient {

namespace {

// Indexed by scancode - 30, so 30 gives "One" and 38 gives "Nine"; zero follows nine in the
// scancodes and is named in keyName's switch.
constexpr const char* kDigitNames[] = {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"};

// An unparented InputObject of the given type.
std::shared_ptr<zan::Instance> inputObject(const std::string& userInputType) {
    auto input = zan::Instance::create("InputObject", "");
    input->set("UserInputType", userInputType);
    return input;
}

bool contains(const std::vector<std::shared_ptr<zan::Instance>>& list, const std::shared_ptr<zan::Instance>& inst) {
    for (const auto& each : list)
        if (each == inst) return true;
    return false;
}

// MaxLength as a byte limit; 0 is no limit.
long long maxLengthOf(const zan::Instance& box) {
    const double value = box.number("MaxLength", 0);
    // Checked before the cast, because converting a double that the integer type cannot hold is
    // undefined. NaN, infinities and values outside 32 bits read as no limit; a fraction is
    // dropped, so 5.9 limits to 5. Negative values pass through, and textInput applies only limits
    // above 0.
    if (!std::isfinite(value) || value < INT32_MIN || value >= 2147483648.0) return 0;
    return static_cast<long long>(std::trunc(value));
}

}  // namespace

std::string keyName(int scancode) {
    // Letters are consecutive scancodes from 4, so 4 gives "A" and 29 gives "Z".
    if (scancode >= 4 && scancode <= 29) return std::string(1, static_cast<char>('A' + scancode - 4));
    if (scancode >= 30 && scancode <= 38) return kDigitNames[scancode - 30];
    // 58 gives "F1" and 69 gives "F12".
    if (scancode >= 58 && scancode <= 69) return "F" + std::to_string(scancode - 57);
    switch (scancode) {
    case 39: return "Zero";
    case 40: return "Return";
    case 41: return "Escape";
    case 42: return "Backspace";
    case 43: return "Tab";
    case 44: return "Space";
    case 79: return "Right";
    case 80: return "Left";
    case 81: return "Down";
    case 82: return "Up";
    case 224: return "LeftControl";
    case 225: return "LeftShift";
    case 226: return "LeftAlt";
    case 228: return "RightControl";
    case 229: return "RightShift";
    default: return "Unknown";
    }
}

bool Gui::scrollItems(const std::vector<zan::gui::Item>& items, double x, double y, double delta) {
    // Items are in paint order, so walking from the back meets the topmost first. A frame that has
    // scrolling disabled or lies elsewhere is passed over, which lets one painted beneath it take
    // the wheel.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const zan::gui::Item& item = *it;
        if (!item.inst || item.inst->className() != "ScrollingFrame") continue;
        if (!item.inst->boolean("ScrollingEnabled", true) || !zan::gui::containsPoint(item, x, y)) continue;
        const zan::Vec2 canvas = item.inst->vec2("CanvasPosition", {0, 0});
        // A positive delta moves the view towards the top of the canvas: from y 100, one step
        // gives 52.
        item.inst->set("CanvasPosition", zan::Vec2{canvas.x, canvas.y - delta * 48});
        return true;
    }
    return false;
}

void Gui::key(int scancode, bool down, bool repeat) {
    if (!userInputService || repeat) return;
    const std::string name = keyName(scancode);
    // Set before the signal fires, so a listener that reads the key's state sees the new one.
    userInputService->set("Key_" + name, down);
    auto input = inputObject("Keyboard");
    input->set("KeyCode", name);
    zan::Signal& signal = down ? userInputService->InputBegan : userInputService->InputEnded;
    signal.fire({zan::InstRef(input), false});
}

void Gui::blur(bool enterPressed) {
    // Taken out of focused before any listener runs: a FocusLost handler finds no focus, and a
    // nested blur returns at once. The local reference keeps the box alive until the end.
    const std::shared_ptr<zan::Instance> box = std::move(focused);
    focused.reset();
    if (!box) return;
    box->set("IsFocused", false);
    box->FocusLost.fire({enterPressed});
    if (enableTextInput) enableTextInput(false);
}

void Gui::textKey(int scancode, bool down) {
    if (!down || !focused) return;
    const std::shared_ptr<zan::Instance> box = focused;
    if (scancode == 40 || scancode == 88) {
        if (box->boolean("MultiLine", false)) box->set("Text", box->string("Text", "") + "\n");
        else blur(true);
    } else if (scancode == 41) {
        blur(false);
    } else if (scancode == 42) {
        std::string text = box->string("Text", "");
        zan::eraseLastCharacter(text);
        box->set("Text", text);
    }
}

void Gui::textInput(const char* utf8) {
    if (!focused || !focused->boolean("TextEditable", true)) return;
    std::string text = focused->string("Text", "") + utf8;
    const long long maxLength = maxLengthOf(*focused);
    // The limit counts bytes of the whole text, not of the addition: with MaxLength 5, "abcd" plus
    // "ef" becomes "abcde".
    if (maxLength > 0 && text.size() > static_cast<unsigned long long>(maxLength)) text.resize(maxLength);
    focused->set("Text", text);
}

void Gui::fireMouse(const char* inputType, bool began, bool processed, int x, int y) {
    if (!userInputService) return;
    auto input = inputObject(inputType);
    input->set("Position", zan::Vec2{static_cast<double>(x), static_cast<double>(y)});
    zan::Signal& signal = began ? userInputService->InputBegan : userInputService->InputEnded;
    signal.fire({zan::InstRef(input), processed});
}

bool Gui::mouseDown(int x, int y, int button) {
    if (!playerGui) return false;
    // Found before any signal fires, so listeners that move or hide objects cannot change what
    // this press lands on.
    const std::shared_ptr<zan::Instance> target = pointerTarget(x, y);
    // A press on the focused box keeps its focus; one anywhere else, empty space included, ends it
    // before InputBegan fires.
    if (focused && focused != target) blur(false);
    fireMouse(button == 1 ? "MouseButton1" : "MouseButton2", true, target != nullptr, x, y);
    if (!target) return false;
    if (target->className() == "TextBox") {
        // The box still takes the press when it cannot gain focus, so the caller is told it was
        // handled.
        if (button != 1 || !target->boolean("TextEditable", true)) return true;
        focused = target;
        target->set("IsFocused", true);
        // Cleared before Focused fires, so its listeners already see the empty text.
        if (target->boolean("ClearTextOnFocus", true)) target->set("Text", std::string());
        target->Focused.fire({});
        if (enableTextInput) enableTextInput(true);
        return true;
    }
    if (button == 1) {
        // Held for mouseUp to compare with its own target. A TextBox has returned above, so it
        // never becomes pressed.
        pressed = target;
        target->MouseButton1Down.fire({static_cast<double>(x), static_cast<double>(y)});
    }
    return true;
}

bool Gui::mouseUp(int x, int y) {
    if (!playerGui) return false;
    const std::shared_ptr<zan::Instance> target = pointerTarget(x, y);
    fireMouse("MouseButton1", false, target != nullptr, x, y);
    if (!pressed) return false;
    // Cleared before the signals, so their listeners see no press held, while the local reference
    // keeps the object alive through all of them.
    const std::shared_ptr<zan::Instance> released = std::move(pressed);
    pressed.reset();
    released->MouseButton1Up.fire({static_cast<double>(x), static_cast<double>(y)});
    // Dragging off the object and releasing elsewhere gives MouseButton1Up without a click.
    if (released == target) {
        released->MouseButton1Click.fire({});
        released->Activated.fire({});
    }
    return true;
}

void Gui::mouseMove(int x, int y) {
    if (!playerGui) return;
    if (userInputService)
        userInputService->set("MouseLocation", zan::Vec2{static_cast<double>(x), static_cast<double>(y)});
    std::vector<std::shared_ptr<zan::Instance>> now = zan::gui::hoverSet(items, x, y);
    // Interactive screen objects hide the canvases in the world behind them.
    const SurfaceHit surface = surfacePointer(x, y);
    // The canvas objects join only when no screen object takes the hit, and are tested in canvas
    // pixels. They are appended, so screen objects stay ahead of them in hovered.
    if (surface.view && !zan::gui::hitTest(items, x, y)) {
        const auto onCanvas = zan::gui::hoverSet(surface.view->items, surface.u, surface.v);
        now.insert(now.end(), onCanvas.begin(), onCanvas.end());
    }
    // Listeners run over local lists, with hovered empty until the end. If A and B were hovered
    // and now B and C are, A gets MouseLeave first, then B only MouseMoved, and C MouseEnter
    // followed by MouseMoved.
    const std::vector<std::shared_ptr<zan::Instance>> before = std::move(hovered);
    const std::vector<zan::Value> where{static_cast<double>(x), static_cast<double>(y)};
    for (const auto& inst : before)
        if (!contains(now, inst)) inst->MouseLeave.fire(where);
    for (const auto& inst : now) {
        if (!contains(before, inst)) inst->MouseEnter.fire(where);
        inst->MouseMoved.fire(where);
    }
    hovered = now;
}

std::shared_ptr<zan::Instance> Gui::hoveredObject() const {
    // The list can begin with objects that are not interactive; these are skipped so that one
    // beneath them can be found.
    for (const auto& inst : hovered)
        if (zan::gui::isInteractive(inst)) return inst;
    return nullptr;
}

std::shared_ptr<zan::Instance> Gui::pointerTarget(int x, int y) const {
    // The ray into the world is cast only when no screen object is hit.
    if (auto onScreen = zan::gui::hitTest(items, x, y)) return onScreen;
    return surfacePointer(x, y).target;
}

}  // namespace guiclient

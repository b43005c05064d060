/*
 * Routes window events to whichever layer may have them and turns what is left into messages for
 * the server. routeEvent passes an event through gates in a fixed order: quit, loading, the
 * purchase dialog, then the chat, the overlay, the GUI and last the player's controls. Events
 * mostly change Controls and the Hud. Once a frame, after the events, decideMouseLock derives the
 * lock from that state and sendMovement sends it, so both see the frame's newest input. Single
 * actions such as a shot or a tool choice go out reliably at once.
 */
#include "client/player_input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/utf8_text.h"

namespace {

bool g_debugConsoleOpen = false;

// The only player allowed the debug console.
constexpr std::string_view kConsoleAccount = "Brantle";

// Without a send function the message is dropped silently.
void sendReliably(const InputContext& context, const zan::Json& message) {
    if (context.send) context.send(message, true);
}

void toggleDebugConsole(const InputContext& context) {
    if (!context.status.welcomed || context.status.playerName != kConsoleAccount) return;
    // Standard output and error are the console here: opening and closing it
    // only flips its state.
    if (g_debugConsoleOpen) {
        g_debugConsoleOpen = false;
        return;
    }
    // Only opening prints, and what it prints is the status text of that moment.
    const std::string& status = context.status.text;
    std::fprintf(stderr, "Zandrel Player console - %.*s\n", static_cast<int>(status.size()), status.data());
    g_debugConsoleOpen = true;
}

// The action of a key's new press (not a repeat); the first match wins.
void keyAction(SDL_Scancode key, Controls& controls, social::Hud& hud, const InputContext& context) {
    // The scancodes of 1 to 9 are consecutive, so the difference is a zero-based slot: key 3 gives
    // slot 2, which is sent only when there are at least three tools.
    if (key >= SDL_SCANCODE_1 && key <= SDL_SCANCODE_9) {
        const std::size_t slot = key - SDL_SCANCODE_1;
        if (slot < context.tools.size()) sendReliably(context, zan::Json::Object{{"t", "tool"}, {"slot", slot}});
    } else if (key == SDL_SCANCODE_BACKSPACE) {
        sendReliably(context, zan::Json::Object{{"t", "drop"}});
    } else if (key == SDL_SCANCODE_SPACE) {
        // Latched rather than sent, so that a tap shorter than the gap between two input messages
        // is not lost; sendMovement clears it.
        controls.jumpLatch = true;
    } else if (key == SDL_SCANCODE_ESCAPE) {
        hud.menuOpen = !hud.menuOpen;
    } else if (key == SDL_SCANCODE_LSHIFT) {
        if (!hud.shiftLockSettable) return;
        hud.settings.shiftLock = !hud.settings.shiftLock;
        if (context.settingsChanged) context.settingsChanged();
    } else if (key == SDL_SCANCODE_F) {
        fire(controls, context);
    } else if (key == SDL_SCANCODE_F9) {
        toggleDebugConsole(context);
    } else if (key == SDL_SCANCODE_E) {
        if (context.maze.inLobby())
            sendReliably(context, zan::Json::Object{{"t", "maze_action"}, {"action", "spectate"}});
    }
}

// The settings are saved once, when the drag ends, not on every motion. Release, quit and focus
// loss all call this, and without a drag it does nothing.
void endSliderDrag(social::Hud& hud, const InputContext& context) {
    if (!hud.sliderDrag) return;
    hud.sliderDrag = false;
    if (context.settingsChanged) context.settingsChanged();
}

// While the chat has the keyboard it takes every key: Backspace removes the
// last character, Return sends the line, Escape closes the chat.
void chatKey(const SDL_KeyboardEvent& event, social::Hud& hud) {
    if (event.type != SDL_KEYDOWN) return;
    const SDL_Scancode key = event.keysym.scancode;
    // Tested before the repeat check, so that holding Backspace keeps erasing while Return and
    // Escape act once per press.
    if (key == SDL_SCANCODE_BACKSPACE) {
        zan::eraseLastCharacter(hud.chatInput);
    } else if (event.repeat) {
        return;
    } else if (key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER) {
        hud.submitChat();
    } else if (key == SDL_SCANCODE_ESCAPE) {
        hud.closeChat();
    }
}

SDL_Point eventPoint(const InputContext& context, int x, int y) {
    return drawablePoint(context.window, x, y, context.frame.width, context.frame.height);
}

// A left release ends a press the GUI took; false when the GUI had none.
bool guiLeftRelease(const SDL_MouseButtonEvent& event, const InputContext& context) {
    if (!context.gui) return false;
    const SDL_Point point = eventPoint(context, event.x, event.y);
    return context.gui->mouseUp(point.x, point.y);
}

// The wheel scrolls the ScrollingFrame under the pointer, on the screen or
// on a canvas in the world; true when one took it.
bool guiWheel(const SDL_MouseWheelEvent& event, const InputContext& context) {
    if (!context.gui) return false;
    int x = 0, y = 0;
    // The pointer's position is asked for because the scroll amount is all that is used of the
    // event.
    SDL_GetMouseState(&x, &y);
    const SDL_Point point = eventPoint(context, x, y);
    // Screen items come before canvases in the world, as they are drawn over it. A canvas is
    // scrolled at its own coordinates u and v, not at the pixel.
    if (guiclient::Gui::scrollItems(context.gui->items, point.x, point.y, event.preciseY)) return true;
    const guiclient::Gui::SurfaceHit surface = context.gui->surfacePointer(point.x, point.y);
    return surface.view && guiclient::Gui::scrollItems(surface.view->items, surface.u, surface.v, event.preciseY);
}

// A key goes to the focused chat, else to a focused TextBox, else (Return
// with the menu closed) opens the chat; otherwise the scripts see it and the
// player's controls follow.
void keyEvent(const SDL_KeyboardEvent& event, Controls& controls, social::Hud& hud, const InputContext& context) {
    if (hud.chatFocused) return chatKey(event, hud);
    const bool pressed = event.type == SDL_KEYDOWN;
    const SDL_Scancode key = event.keysym.scancode;
    // The focused TextBox gets releases as well as presses, and neither reaches the scripts or the
    // held keys below.
    if (context.gui && context.gui->focused) return context.gui->textKey(key, pressed);
    const bool enter = key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER;
    if (pressed && !event.repeat && enter && !hud.menuOpen) {
        hud.openChat();
        return;
    }
    if (context.gui) context.gui->key(key, pressed, event.repeat != 0);
    // The scancode indexes the array, so it is checked against the array's size. Presses and
    // releases both pass here, which is what keeps the held keys current.
    if (static_cast<std::size_t>(key) < kKeyStateSize) controls.keys[key] = pressed;
    if (!pressed) return;
    if (event.repeat) {
        // Key repeat sets the latch again, so holding Space goes on asking for jumps after a
        // message has cleared it.
        if (key == SDL_SCANCODE_SPACE) controls.jumpLatch = true;
        return;
    }
    keyAction(key, controls, hud, context);
}

void textInput(const char* text, social::Hud& hud, const InputContext& context) {
    if (!hud.chatFocused) {
        if (context.gui) context.gui->textInput(text);
        return;
    }
    const std::size_t length = std::strlen(text);
    // The text goes in whole or not at all, so the limit never cuts a multi-byte character: with 2
    // bytes left, a 3-byte character is dropped.
    if (hud.chatInput.size() + length <= social::kMaxChatInputBytes) hud.chatInput += text;
}

// Offers the press to the overlay, the GUI and the tool bar in that order, and the first to take
// it ends the matter. Only a press none of them wants reaches the world.
void leftPress(const SDL_MouseButtonEvent& event, Controls& controls, social::Hud& hud, const InputContext& context) {
    const int width = context.frame.width, height = context.frame.height;
    const SDL_Point point = eventPoint(context, event.x, event.y);
    if (hud.click(point.x, point.y, width, height, context.status.playerName)) return;
    if (context.gui && context.gui->mouseDown(point.x, point.y, 1)) return;
    // A locked mouse has no pointer to aim at the bar with, so the press then goes straight to the
    // world.
    if (!controls.mouseLocked) {
        const int slot = toolSlotAt(point.x, point.y, static_cast<int>(context.tools.size()), width, height);
        if (slot >= 0) {
            sendReliably(context, zan::Json::Object{{"t", "tool"}, {"slot", slot}});
            return;
        }
    }
    // Both go out for one press: fire checks for itself whether the round allows a shot, while
    // "activate" is sent in any mode.
    fire(controls, context);
    sendReliably(context, zan::Json::Object{{"t", "activate"}, {"down", true}});
}

// Turns relative mode off even if the mouse is locked for another reason; decideMouseLock turns it
// on again in that case.
void rightRelease(Controls& controls) {
    controls.rightDrag = false;
    SDL_SetRelativeMouseMode(SDL_FALSE);
}

void mouseButton(const SDL_MouseButtonEvent& event, Controls& controls, social::Hud& hud,
                 const InputContext& context) {
    const bool pressed = event.type == SDL_MOUSEBUTTONDOWN;
    if (event.button == SDL_BUTTON_LEFT) {
        if (pressed) return leftPress(event, controls, hud, context);
        // Comes before the GUI is asked, so a drag ends wherever the button is released.
        endSliderDrag(hud, context);
        if (!guiLeftRelease(event, context)) sendReliably(context, zan::Json::Object{{"t", "activate"}, {"down", false}});
    } else if (event.button == SDL_BUTTON_RIGHT) {
        if (!pressed) return rightRelease(controls);
        if (hud.menuOpen || hud.chatFocused) return;
        if (context.gui) {
            const SDL_Point point = eventPoint(context, event.x, event.y);
            // The GUI's answer is not used: the camera drag starts even when the press lands on a
            // GUI item.
            context.gui->mouseDown(point.x, point.y, 3);
        }
        controls.rightDrag = true;
        SDL_SetRelativeMouseMode(SDL_TRUE);
    }
}

// The wheel scrolls the menu's player list while the menu is open, the chat
// history under the pointer, or else zooms the camera.
void wheel(const SDL_MouseWheelEvent& event, Controls& controls, social::Hud& hud, const InputContext& context) {
    const int height = context.frame.height, width = context.frame.width;
    if (hud.menuOpen) {
        // The menu and the chat scroll by whole wheel steps; the GUI and the zoom use the precise
        // value, which can be a fraction of a step.
        hud.scrollMenu(event.y, width, height);
        return;
    }
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    const SDL_Point point = drawablePoint(context.window, x, y, width, height);
    if (hud.scrollChat(point.x, point.y, event.y, width, height)) return;
    if (!guiWheel(event, context)) zoom(controls, event.preciseY);
}

// State 0 is the closed dialog. Event routing, the mouse lock and movement all go by this one
// test.
bool dialogOpen(const InputContext& context) {
    return context.passDialog && context.passDialog->state != 0;
}

// The open purchase dialog takes every event: a left press on its buttons
// and Escape act, the rest is swallowed so that nothing reaches the overlay,
// the GUI or the player's controls.
void dialogEvent(const SDL_Event& event, PassDialog& dialog, const social::Hud& hud, const InputContext& context) {
    if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) {
        const SDL_Point point = eventPoint(context, event.button.x, event.button.y);
        dialog.press(point.x, point.y, context.frame.width, context.frame.height, hud.send);
    } else if (event.type == SDL_KEYDOWN && !event.key.repeat && event.key.keysym.scancode == SDL_SCANCODE_ESCAPE) {
        dialog.escape(hud.send);
    }
}

}  // namespace

// Scales by the ratio of drawable to window size: in a window 800 wide with a drawable of 1600, x
// 100 becomes 200. The sizes are raised to at least 1 so that a missing window or an empty size
// cannot divide by zero, and the product is taken in long long so that it cannot overflow an int.
SDL_Point drawablePoint(SDL_Window* window, int x, int y, int width, int height) {
    int windowWidth = 0, windowHeight = 0;
    if (window) SDL_GetWindowSize(window, &windowWidth, &windowHeight);
    windowWidth = std::max(windowWidth, 1);
    windowHeight = std::max(windowHeight, 1);
    return {static_cast<int>(static_cast<long long>(x) * width / windowWidth),
            static_cast<int>(static_cast<long long>(y) * height / windowHeight)};
}

// Quit is tested ahead of the gates, so the window can be closed while loading or with the dialog
// open. It ends a slider drag first, which saves the setting.
bool routeEvent(const SDL_Event& event, Controls& controls, social::Hud& hud, const InputContext& context) {
    if (event.type == SDL_QUIT) {
        endSliderDrag(hud, context);
        return false;
    }
    if (context.loadingHoldsInput()) return true;
    if (dialogOpen(context)) {
        dialogEvent(event, *context.passDialog, hud, context);
        return true;
    }
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        keyEvent(event.key, controls, hud, context);
        break;
    case SDL_TEXTINPUT:
        textInput(event.text.text, hud, context);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        mouseButton(event.button, controls, hud, context);
        break;
    case SDL_WINDOWEVENT:
        // The releases of held keys and buttons may go to another window from here on, so
        // everything held is let go now; otherwise the character would keep walking or the camera
        // keep turning.
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            rightRelease(controls);
            endSliderDrag(hud, context);
            hud.setChatFocus(false);
            releaseKeys(controls);
        }
        break;
    case SDL_MOUSEMOTION:
        // These three are independent, so a single motion can move the slider, reach the GUI and
        // turn the camera.
        if (hud.sliderDrag) {
            const SDL_Point point = eventPoint(context, event.motion.x, event.motion.y);
            hud.setSens(point.x, context.frame.width, context.frame.height);
        }
        if (context.gui) {
            const SDL_Point point = eventPoint(context, event.motion.x, event.motion.y);
            context.gui->mouseMove(point.x, point.y);
        }
        // Turning uses the relative motion, because in relative mode the pointer's position stays
        // put.
        if (controls.rightDrag || controls.mouseLocked)
            lookAround(controls, event.motion.xrel, event.motion.yrel, hud.settings.cameraSensitivity);
        break;
    case SDL_MOUSEWHEEL:
        wheel(event.wheel, controls, hud, context);
        break;
    default:
        break;
    }
    return true;
}

bool routeQueuedEvents(Controls& controls, social::Hud& hud, const InputContext& context) {
    bool keepRunning = true;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        if (!routeEvent(event, controls, hud, context)) keepRunning = false;
    return keepRunning;
}

void decideMouseLock(Controls& controls, const social::Hud& hud, const InputContext& context) {
    // An open menu ends the drag for good: closing it does not resume the turning until the button
    // is pressed again.
    if (hud.menuOpen) controls.rightDrag = false;
    const bool welcomed = context.status.welcomed;
    // Settled before the lock, which reads it.
    controls.firstPerson = isFirstPerson(welcomed, controls.targetDistance, context.maze);
    controls.mouseLocked = welcomed &&
                           (controls.firstPerson || (hud.shiftLockSettable && hud.settings.shiftLock)) &&
                           !hud.menuOpen && !hud.chatFocused && !dialogOpen(context);
    const SDL_bool relative = controls.rightDrag || controls.mouseLocked ? SDL_TRUE : SDL_FALSE;
    // Relative mode is switched only when it differs, not set anew every frame.
    if (relative != SDL_GetRelativeMouseMode()) SDL_SetRelativeMouseMode(relative);
}

void sendMovement(Controls& controls, const social::Hud& hud, bool demo, const InputContext& context) {
    Movement movement = heldMovement(controls);
    if (demo && context.status.welcomed) movement = demoMovement(controls, context.frame.now);
    // Comes after the demo's movement, so it stops the demo too. The empty movement is still sent,
    // which tells the server that the player has stopped.
    if (hud.menuOpen || hud.chatFocused || context.loadingHoldsInput() || dialogOpen(context)) movement = {};
    if (!context.status.welcomed) return;
    const auto now = std::chrono::steady_clock::now();
    // At 60 frames a second one frame is 0.0167 s and two are 0.0333 s, so about every second
    // frame sends.
    if (std::chrono::duration<double>(now - controls.lastInput).count() <= 0.033) return;
    controls.lastInput = now;
    const bool lock = controls.mouseLocked && !context.maze.playing();
    // Sent unreliably because the next message replaces a lost one.
    if (context.send) context.send(inputMessage(movement, controls.yaw, lock), false);
    // Reached only when a message was due; the early returns above leave a waiting jump in place.
    controls.jumpLatch = false;
}

void fire(Controls& controls, const InputContext& context) {
    const double now = context.frame.now;
    // A shot at 10.00 sets the next time to 10.13, so a press at 10.10 is ignored, not queued.
    // drawMazeHud reads the same time to mark its crosshair.
    if (!context.maze.canFire() || now < controls.nextFireTime) return;
    sendReliably(context, zan::Json::Object{{"t", "maze_action"}, {"action", "fire"}, {"yaw", controls.yaw}});
    controls.nextFireTime = now + 0.13;
}

bool debugConsoleOpen() {
    return g_debugConsoleOpen;
}

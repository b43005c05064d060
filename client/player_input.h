#pragma once
// The window's keyboard and mouse as the player's actions: the event router,
// the mouse-lock decision, the rate-limited "input" message and the maze
// round's fire action.
#include <functional>
#include <vector>

#include <SDL.h>

#include "client/controls.h"
#include "client/frame_clock.h"
#include "client/gui/gui.h"
#include "client/hud/hud.h"
#include "client/hud/loading_screen.h"
#include "client/hud/pass_dialog.h"
#include "client/session_status.h"
#include "client/tool_bar.h"
#include "client/world/maze_round.h"
#include "core/json.h"

// What the input rules read of the rest of the session, and how they reach
// the network and the settings file. It refers to the session's own records
// and reads them when used, so one context serves the whole session.
struct InputContext {
    SDL_Window* window;            // for turning window positions into drawable pixels
    const FrameClock& frame;       // session clock and drawable size
    const SessionStatus& status;   // welcomed, own name, status text (shown when the debug console opens)
    const MazeRound& maze;         // firing, spectating, the lock reported
    const std::vector<ToolSlot>& tools;
    std::function<void(const zan::Json& message, bool reliable)> send;
    std::function<void()> settingsChanged;  // saves the settings
    guiclient::Gui* gui = nullptr; // the screen and surface GUIs with their scripts, when there are any
    PassDialog* passDialog = nullptr;  // the purchase dialog, modal while open
    const loading::Screen* loading = nullptr;  // while it has not begun to fade, input waits; none: no wait

    // Whether the loading screen still holds the player's input back.
    bool loadingHoldsInput() const { return loading && !loading->fading; }
};

// A window position in drawable pixels (the window's size is taken now).
SDL_Point drawablePoint(SDL_Window* window, int x, int y, int width, int height);

// Handles one event: while loading, every event but quit is dropped; an open
// purchase dialog takes every event but quit; otherwise the overlay's chat
// and menu take it first, then the player's own controls. False when it asks
// the session to end (quit or window close).
bool routeEvent(const SDL_Event& event, Controls& controls, social::Hud& hud, const InputContext& context);

// Routes every queued window event; false when one of them asked the session
// to end (the queue is still drained).
bool routeQueuedEvents(Controls& controls, social::Hud& hud, const InputContext& context);

// Once per frame after the events: decides first person and the mouse lock
// (never while the menu is open, the chat has the keyboard or the purchase
// dialog is open) and switches relative mouse mode to match them.
void decideMouseLock(Controls& controls, const social::Hud& hud, const InputContext& context);

// Once per frame: the movement from the keys (or the demo's script when
// demo is set), sent as an unreliable "input" message once welcomed and at
// most every 0.033 s; a jump waits in the latch until a message carries it.
// Nothing moves while the menu is open, the chat has the keyboard or the
// game is loading or the purchase dialog is open.
void sendMovement(Controls& controls, const social::Hud& hud, bool demo, const InputContext& context);

// The maze round's shot: at most one per 0.13 s, while the round allows firing.
void fire(Controls& controls, const InputContext& context);

// Whether the debug console is open; it outlives sessions.
bool debugConsoleOpen();

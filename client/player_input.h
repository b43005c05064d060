#pragma once
// The window's keyboard and mouse as the player's actions: the event router,
// the mouse-lock decision, the rate-limited "input" message and the maze
// round's fire action.
#include <functional>
#include <string>
#include <string_view>

#include <SDL.h>

#include "client/controls.h"
#include "client/settings_file.h"
#include "core/json.h"

// What the input rules read of the rest of the session, and how they reach
// the network and the settings file. All of it is read when used, so one
// context serves a whole frame.
struct InputContext {
    SDL_Window* window = nullptr;  // for turning window positions into drawable pixels
    int width = 0, height = 0;     // drawable size
    double now = 0;                // session clock
    bool welcomed = false;
    std::string_view ownName;
    std::string_view status;       // status text, shown when the debug console opens
    std::string_view mazeMode;     // "" outside a maze round
    std::string_view watchedName;  // the player a maze spectator follows
    bool mazeEnding = false;       // the maze round is ending: no more firing
    std::size_t toolCount = 0;
    bool shiftLockOffered = true;  // the game lets the player switch shift lock
    std::function<void(const zan::Json& message, bool reliable)> send;
    std::function<void()> settingsChanged;  // saves the settings
};

// A window position in drawable pixels (the window's size is taken now).
SDL_Point drawablePoint(SDL_Window* window, int x, int y, int width, int height);

// Handles one event; false when it asks the session to end (quit or window
// close).
bool routeEvent(const SDL_Event& event, Controls& controls, PlayerSettings& settings, const InputContext& context);

// Once per frame after the events: decides first person and the mouse lock
// and switches relative mouse mode to match them.
void decideMouseLock(Controls& controls, const PlayerSettings& settings, const InputContext& context);

// Once per frame: the movement from the keys (or the demo's script when
// demo is set), sent as an unreliable "input" message once welcomed and at
// most every 0.033 s; a jump waits in the latch until a message carries it.
void sendMovement(Controls& controls, bool demo, const InputContext& context);

// The maze round's shot: at most one per 0.13 s, only in mode "maze" while
// the round is not ending.
void fire(Controls& controls, const InputContext& context);

// Whether the debug console is open; it outlives sessions.
bool debugConsoleOpen();

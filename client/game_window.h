#pragma once
// The one window of the client and its OpenGL context.
#include <SDL.h>

struct GameWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

// Opens "Zandrel Player", 1280 x 720, resizable, centred, with an OpenGL
// context of 24 depth bits, 8 stencil bits, double buffering and 4x
// multisampling, trying once more without multisampling when that fails.
// When the second attempt fails too the context is null and the window is
// that attempt's (null when it was not created either).
// A window that no one could see fails before any attempt, with no window:
// with no display SDL falls back to its offscreen video driver, and a game
// played there would spend its one-time ticket unseen. Only SDL_VIDEODRIVER
// asks for that driver (or the dummy one) on purpose. SDL's error text then
// says why.
GameWindow openGameWindow();

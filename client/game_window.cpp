/*
 * Opens the window and its context in at most two attempts, the second without multisampling,
 * after first refusing a video driver that shows nothing.
 */
#include "client/game_window.h"

#include <cstdlib>
#include <string_view>

namespace {

// True when SDL runs a video driver that shows nothing, without the user
// having named a driver in SDL_VIDEODRIVER.
bool unseenByChance() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return false;
    const std::string_view name = driver;
    if (name != "offscreen" && name != "dummy") return false;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    // A variable that is set but empty counts as not asked for.
    return !asked || !*asked;
}

// Without a window no context is tried. A window whose context failed is handed back still open,
// so the caller has to deal with it.
GameWindow tryOpen() {
    GameWindow game;
    game.window = SDL_CreateWindow("Zandrel Player", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (game.window) game.context = SDL_GL_CreateContext(game.window);
    return game;
}

}  // namespace

GameWindow openGameWindow() {
    if (unseenByChance()) {
        SDL_SetError("no display to show the window on (SDL chose its %s video driver): set DISPLAY or "
                     "WAYLAND_DISPLAY, or SDL_VIDEODRIVER to play without a window",
                     SDL_GetCurrentVideoDriver());
        return {};
    }
    // SDL reads these attributes when it creates the window and context, so they must be set
    // before tryOpen.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 4);
    GameWindow game = tryOpen();
    if (game.window && game.context) return game;

    // The pixel format belongs to the window, so a new one is needed for the attempt without
    // multisampling.
    if (game.window) SDL_DestroyWindow(game.window);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    return tryOpen();
}

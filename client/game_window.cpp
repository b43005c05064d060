#include "client/game_window.h"

namespace {

GameWindow tryOpen() {
    GameWindow game;
    game.window = SDL_CreateWindow("Zandrel Player", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (game.window) game.context = SDL_GL_CreateContext(game.window);
    return game;
}

}  // namespace

GameWindow openGameWindow() {
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 4);
    GameWindow game = tryOpen();
    if (game.window && game.context) return game;

    if (game.window) SDL_DestroyWindow(game.window);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    return tryOpen();
}

// zanplayer: the game client.
#include <cstdio>

#include <SDL.h>

#include "client/crash_log.h"
#include "client/game_window.h"
#include "client/options.h"
#include "client/restart_loop.h"
#include "client/session.h"
#include "client/world/part_texture.h"
#include "platform/crash_handler.h"
#include "platform/local_app_data.h"
#include "platform/message_box.h"

int main(int argc, char** argv) {
    // Installed before the arguments are read and SDL starts, so that a crash in either is
    // covered.
    platform::installCrashHandler(platform::zandrelFolder(), crashLogPath());
    Options options = parseArgs(argc, argv);
    const bool timedRun = isTimedRun(options);

    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL init failed: %s\n", SDL_GetError());
        return 1;
    }
    const GameWindow game = openGameWindow();
    if (!game.context) {
        std::fprintf(stderr, "GL context failed: %s\n", SDL_GetError());
        if (!timedRun)
            platform::showErrorMessage("Zandrel Player", "The game couldn't start OpenGL. Check your graphics driver.");
        // The window can exist without a context, so it is destroyed here on its own.
        if (game.window) SDL_DestroyWindow(game.window);
        SDL_Quit();
        return 1;
    }
    // The swap interval applies to the current context, so it is set only once openGameWindow has
    // made one.
    SDL_GL_SetSwapInterval(1);

    const int exitCode = [&] {
        // The part texture goes at the end of this call, before the context.
        const gl::Texture partTexture = makePartTexture();
        // The sessions the loop starts share the window, the context and this one texture.
        return runSessions(
            [&](bool& restart) { return runSession(options, game.window, partTexture.id(), restart); }, timedRun);
    }();

    SDL_GL_DeleteContext(game.context);
    SDL_DestroyWindow(game.window);
    SDL_Quit();
    return exitCode;
}

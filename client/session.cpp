#include "client/session.h"

#include <cstdio>

#include <SDL_opengl.h>

#include "client/dispatcher.h"
#include "client/interpolation.h"
#include "client/join_watchdog.h"
#include "client/screenshot.h"
#include "client/world_frame.h"
#include "platform/message_box.h"

namespace {

// Pixel coordinates with y downwards, blending on, no texturing or culling.
void begin2D(int width, int height) {
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void drawOverlays(Session& session) {
    begin2D(session.width, session.height);
    if (!session.tools.empty()) {
        glDisable(GL_DEPTH_TEST);
        drawToolBar(session.tools, session.width, session.height);
        glEnable(GL_DEPTH_TEST);
    }
}

void stopWhenTimeIsUp(Session& session) {
    if (!isTimedRun(session.options) || session.now < session.options.seconds) return;
    if (!session.options.screenshot.empty())
        saveScreenshot(session.options.screenshot, session.width, session.height);
    session.running = false;
}

// Reports how the session went and returns its result.
int finish(Session& session) {
    std::printf("snapshots received: %d, status: %s\n", session.snapshotCount, session.status.c_str());
    std::fflush(stdout);
    if (!session.error.empty() && !isTimedRun(session.options))
        platform::showErrorMessage("Zandrel Player", session.error);
    SDL_SetRelativeMouseMode(SDL_FALSE);
    return session.welcomed ? 0 : 1;
}

}  // namespace

Session::Session(Options& options, SDL_Window* window, unsigned int partTexture, bool& restart)
    : options(options), window(window), partTexture(partTexture), restart(restart) {
    SDL_GL_GetDrawableSize(window, &width, &height);
    restart = false;
    connectStarted = net.startConnect(options.host, options.port);
    SDL_StopTextInput();
    start = std::chrono::steady_clock::now();
    setUpControls(*this);
}

bool updateFrame(Session& session) {
    const auto sinceStart = std::chrono::steady_clock::now() - session.start;
    session.now = std::chrono::duration<double>(sinceStart).count();
    handleInput(session);
    session.net.poll(0, [&session](const zan::Json& message) { dispatchMessage(session, message); });
    if (session.restart) return false;
    if (session.running) watchJoin(session);
    sendMovementInput(session);

    SDL_GL_GetDrawableSize(session.window, &session.width, &session.height);
    session.dt = session.now - session.previousNow;
    if (session.dt < 0) session.dt = 0;
    if (session.dt > 0.1) session.dt = 0.1;
    session.previousNow = session.now;
    easeDistance(session.controls, session.dt);
    interpolateFrame(session.snapshots, session.now, session.dt, session.frameParts);
    return true;
}

void drawFrame(Session& session) {
    drawWorldPass(session);
    drawOverlays(session);
    stopWhenTimeIsUp(session);
    SDL_GL_SwapWindow(session.window);
}

int runSession(Options& options, SDL_Window* window, unsigned int partTexture, bool& restart) {
    Session session(options, window, partTexture, restart);
    while (session.running) {
        if (!updateFrame(session)) break;
        drawFrame(session);
    }
    return finish(session);
}

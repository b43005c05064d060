#include "client/session.h"

#include <cstdio>
#include <limits>
#include <optional>
#include <random>
#include <utility>

#include <SDL_opengl.h>

#include "client/loading_state.h"
#include "client/overlay_pass.h"
#include "client/screenshot.h"
#include "client/world/health_bars.h"
#include "client/world/interpolation.h"
#include "platform/message_box.h"

namespace {

// The world pass; light and fog are off again after it, for the flat drawing
// that follows.
void drawWorldPass(Session& session) {
    WorldInputs inputs;
    inputs.parts = &session.frameParts;
    inputs.lighting = session.lighting;
    inputs.ownName = session.status.playerName;
    inputs.maze = session.maze;
    inputs.yaw = session.controls.yaw;
    inputs.distance = session.controls.distance;
    inputs.firstPerson = session.controls.firstPerson;
    inputs.mouseLocked = session.controls.mouseLocked;
    inputs.width = session.frame.width;
    inputs.height = session.frame.height;
    inputs.dt = session.frame.dt;
    inputs.snapshots = session.snapshotCount;
    inputs.partTexture = session.partTexture;
    inputs.meshes = &session.meshes.meshes;
    inputs.clothing = &session.clothing;
    inputs.shadows = session.hud.settings.shadows || !session.hud.shadowsSettable;
    drawWorld(session.world, session.controls.pitch, inputs);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    // A software driver fills nothing before a flush: handing it the world
    // now lets it fill while this thread runs the scripts, lays the GUI out
    // and gathers the overlays, instead of after them at the swap.
    glFlush();
}

// Counts the frames drawn since the loading screen has gone, and says on
// standard output when it has, so that whoever watches the run can wait for
// the game to show rather than for the clock.
void countLoadedFrames(const loading::Screen& loading, int& loadedFrames) {
    if (!loading.gone() || loadedFrames == std::numeric_limits<int>::max()) return;
    if (++loadedFrames == 1) {
        std::printf("loading screen gone\n");
        std::fflush(stdout);
    }
}

// A timed run stops once its clock reaches `seconds`, or earlier once it has
// drawn `framesAfterLoading` frames after the loading screen has gone.
void stopWhenTimeIsUp(const Options& options, const FrameClock& frame, int loadedFrames, SessionStatus& status) {
    if (!isTimedRun(options)) return;
    const bool shownLongEnough = options.framesAfterLoading > 0 && loadedFrames >= options.framesAfterLoading;
    if (frame.now < options.seconds && !shownLongEnough) return;
    if (!options.screenshot.empty()) saveScreenshot(options.screenshot, frame.width, frame.height);
    status.running = false;
}

}  // namespace

int finishSession(Session& session) {
    std::printf("snapshots received: %d, status: %s\n", session.snapshotCount, session.status.text.c_str());
    std::fflush(stdout);
    if (!session.status.error.empty() && !isTimedRun(session.options))
        platform::showErrorMessage("Zandrel Player", session.status.error);
    SDL_SetRelativeMouseMode(SDL_FALSE);
    return session.status.welcomed ? 0 : 1;
}

Session::Session(Options& options, SDL_Window* window, unsigned int partTexture, bool& restart)
    : options(options),
      window(window),
      partTexture(partTexture),
      restart(restart),
      clothing(downloadStop.get_token()),
      input{window, frame, status, maze, tools,
            [this](const zan::Json& message, bool reliable) { net.send(message, reliable); },
            [this] { saveSettings(settingsPath, hud.settings); }} {
    gui.send = [this](const std::string& text, bool reliable) { net.sendText(text, reliable); };
    gui.queuedBytes = [this] { return net.queuedBytes(); };
    gui.queuedMessages = [this] { return net.queuedMessages(); };
    // A TextBox taking the keyboard also lets go of the keys held for moving.
    gui.enableTextInput = [this](bool on) {
        if (on) {
            releaseKeys(controls);
            SDL_StartTextInput();
        } else {
            SDL_StopTextInput();
        }
    };
    input.gui = &gui;
    input.passDialog = &passDialog;
    input.loading = &loading;
    meshes.stop = loading.downloadStop = passDialog.downloadStop = hud.downloadStop = downloadStop.get_token();
    SDL_GL_GetDrawableSize(window, &frame.width, &frame.height);
    restart = false;
    join.connectStarted = net.startConnect(options.host, options.port);
    SDL_StopTextInput();
    settingsPath = settingsFilePath();
    hud.settings = loadSettings(settingsPath);
    hud.rng.seed(std::random_device{}());
    hud.onLeave = [this] { status.running = false; };
    hud.onSettingsChanged = input.settingsChanged;
    if (options.menu == 2) {
        // Focused before the focus callback exists: text input stays off.
        hud.chatOpen = true;
        hud.chatFocused = true;
        hud.chatScroll = 0;
    } else if (options.menu >= 0) {
        hud.menuOpen = true;
        hud.menuTab = options.menu;
    }
    hud.send = [this](const zan::Json& message) { net.send(message, true); };
    hud.onChatFocus = [this](bool focused) {
        if (!focused) return SDL_StopTextInput();
        gui.blur(false);
        releaseKeys(controls);
        controls.rightDrag = false;
        SDL_SetRelativeMouseMode(SDL_FALSE);
        SDL_StartTextInput();
    };
    if (options.zoom >= 0) {
        controls.targetDistance = options.zoom;
        controls.distance = options.zoom;
    }
    start = std::chrono::steady_clock::now();
    controls.lastInput = start;
}

MessageTargets messageTargets(Session& session) {
    return {session.status, session.options,  session.frame.now, session.tools,        session.maze,
            session.controls, session.snapshots, session.lighting, session.snapshotCount, session.gui,
            session.hud, session.passDialog, session.loading};
}

bool updateFrame(Session& session) {
    FrameClock& frame = session.frame;
    frame.now = std::chrono::duration<double>(std::chrono::steady_clock::now() - session.start).count();
    if (!routeQueuedEvents(session.controls, session.hud, session.input)) session.status.running = false;
    decideMouseLock(session.controls, session.hud, session.input);

    const MessageTargets targets = messageTargets(session);
    session.net.pollTexts(0, [&targets](const std::string& text) {
        std::optional<ReceivedMessage> received;
        try {
            received = readMessage(text);
        } catch (...) {
            return;  // not one JSON text: dropped, as the transport drops it
        }
        dispatchMessage(std::move(*received), targets);
    });
    if (session.status.teleport) {
        session.status.teleport->applyTo(session.options);
        session.restart = true;
    }
    if (session.restart) return false;
    if (session.status.running) watchJoin(session.join, session.status, session.net, session.options, frame.now);
    sendMovement(session.controls, session.hud, session.options.demo, session.input);

    SDL_GL_GetDrawableSize(session.window, &frame.width, &frame.height);
    frame.step();
    easeDistance(session.controls, frame.dt);
    interpolateFrame(session.snapshots, frame.now, frame.dt, session.frameParts);
    pumpAssets(session.meshes, session.clothing, session.frameParts, session.options.api);
    updateLoading(session.loading, session.meshes, session.hud, frame);
    return true;
}

void drawFrame(Session& session) {
    drawWorldPass(session);
    session.hud.pump(session.options.api, session.frame.now);
    drawHealthBars(session.frameParts, session.status.playerName, session.controls.yaw, session.controls.pitch);
    // The surface GUIs follow the script tick and the layout, so that a
    // script's change shows on them in the same frame as on the screen.
    session.gui.update(session.frame.dt, session.frame.width, session.frame.height);
    session.gui.drawSurfaces(session.frameParts, session.world.view.eye, session.world.view.target,
                             session.frame.width, session.frame.height, session.frame.now);
    drawChatBubbles(session.hud, session.frameParts, session.frame);
    drawOverlayPass(session.frame, session.controls.mouseLocked, session.maze, session.tools, session.gui,
                    session.hud, session.status.playerName);
    drawMazeHud(session.maze, session.frame, session.controls);
    session.loading.draw(session.frame.width, session.frame.height);
    // The purchase dialog is drawn last, over everything else, once the game
    // has loaded.
    session.passDialog.pump();
    if (session.loading.fading) session.passDialog.draw(session.frame.width, session.frame.height);
    countLoadedFrames(session.loading, session.loadedFrames);
    stopWhenTimeIsUp(session.options, session.frame, session.loadedFrames, session.status);
    SDL_GL_SwapWindow(session.window);
    session.pacer.afterSwap();
}

int runSession(Options& options, SDL_Window* window, unsigned int partTexture, bool& restart) {
    Session session(options, window, partTexture, restart);
    while (session.status.running) {
        if (!updateFrame(session)) break;
        drawFrame(session);
    }
    return finishSession(session);
}

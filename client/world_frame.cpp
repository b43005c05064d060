/*
 * Connects the session to the input, settings and world drawing code, which take contexts and
 * parameters instead of the session itself. setUpControls must come first, since the later steps
 * use the settings, their path and the camera distances it fills in. Each frame then handles
 * input, sends movement and draws the world.
 */
#include "client/world_frame.h"

#include <SDL_opengl.h>

#include "client/player_input.h"
#include "client/session.h"

namespace {

// Built anew for each use, so it carries the session's current values. The two callbacks hold a
// reference to the session and must not outlive it.
InputContext inputContext(Session& session) {
    InputContext context;
    context.window = session.window;
    context.width = session.width;
    context.height = session.height;
    context.now = session.now;
    context.welcomed = session.welcomed;
    context.ownName = session.playerName;
    context.status = session.status;
    context.mazeMode = session.maze.mode;
    context.watchedName = session.maze.watched;
    context.mazeEnding = session.maze.ending;
    context.toolCount = session.tools.size();
    context.send = [&session](const zan::Json& message, bool reliable) { session.net.send(message, reliable); };
    context.settingsChanged = [&session] { saveSettings(session.settingsPath, session.settings); };
    return context;
}

}  // namespace

void setUpControls(Session& session) {
    session.settingsPath = settingsFilePath();
    session.settings = loadSettings(session.settingsPath);
    // A negative zoom means the option was not given, while 0 is a valid distance. Setting both
    // the target and the current distance makes the camera start there instead of gliding to it.
    if (session.options.zoom >= 0) {
        session.controls.targetDistance = session.options.zoom;
        session.controls.distance = session.options.zoom;
    }
    session.controls.lastInput = session.start;
}

void handleInput(Session& session) {
    // One context serves the whole queue and the mouse-lock decision after it.
    const InputContext context = inputContext(session);
    SDL_Event event;
    while (SDL_PollEvent(&event))
        if (!routeEvent(event, session.controls, session.settings, context)) session.running = false;
    // A quit event clears `running` but does not break the loop: the remaining events are still
    // routed and this decision is still made.
    decideMouseLock(session.controls, session.settings, context);
}

void sendMovementInput(Session& session) {
    sendMovement(session.controls, session.options.demo, inputContext(session));
}

void drawWorldPass(Session& session) {
    WorldInputs inputs;
    inputs.parts = &session.frameParts;
    inputs.lighting = session.lighting;
    inputs.ownName = session.playerName;
    inputs.mazeMode = session.maze.mode;
    inputs.watchedName = session.maze.watched;
    inputs.width = session.width;
    inputs.height = session.height;
    inputs.dt = session.dt;
    inputs.snapshots = session.snapshotCount;
    inputs.partTexture = session.partTexture;
    drawWorld(session.world, session.controls, inputs);
    // Light and fog belong to the world; what the frame draws after it is flat.
    glDisable(GL_LIGHTING);
    // The next world pass turns both on again itself, in applyFog and applyLight.
    glDisable(GL_FOG);
}

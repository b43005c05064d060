#pragma once
// The session frame's steps for the player's controls and the 3D world:
// what the session loop calls, wired to the session's members.
struct Session;

// Start of a session: reads the settings file and applies the "--zoom" option.
void setUpControls(Session& session);

// Frame steps 2 and 3: every queued window event through the router, then
// the mouse-lock decision.
void handleInput(Session& session);

// Frame step 7: the movement "input" message.
void sendMovementInput(Session& session);

// Frame step 13: the world pass; light and fog are off again after it, for
// the flat drawing that follows.
void drawWorldPass(Session& session);

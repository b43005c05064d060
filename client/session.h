#pragma once
// One connection of the client to one game server, from the first connection
// attempt to the end of play.
#include <chrono>
#include <string>
#include <vector>

#include <SDL.h>

#include "client/lighting.h"
#include "client/options.h"
#include "client/tool_bar.h"
#include "net/net.h"

// Everything that lives for one connection. Members are built in declaration
// order and destroyed in reverse.
struct Session {
    Session(Options& options, SDL_Window* window, unsigned int partTexture, bool& restart);

    Options& options;
    SDL_Window* window;
    unsigned int partTexture;
    bool& restart;

    int width = 0, height = 0;  // drawable size, read again every frame
    zan::NetClient net;
    bool connectStarted = false;  // what startConnect answered
    std::string error;            // shown in a message box when the session ends
    std::string status = "connecting";
    bool welcomed = false;
    bool running = true;
    std::vector<ToolSlot> tools;
    std::chrono::steady_clock::time_point start;
    int snapshotCount = 0;
    zan::LightingParams lighting;

    double now = 0;          // session clock of this frame, seconds
    double previousNow = 0;  // session clock of the previous frame
    double dt = 0;           // this frame's step, 0 to 0.1 s
};

// Runs a session in the window until it ends; restart is set when the client
// must connect again with the options as rewritten. Returns 0 when the server
// welcomed the player, else 1.
int runSession(Options& options, SDL_Window* window, unsigned int partTexture, bool& restart);

// The frame's work up to the drawing: clock, events, network, frame step.
// False when the session must end at once, without drawing this frame.
bool updateFrame(Session& session);

// The frame's drawing, the timed stop and the buffer swap.
void drawFrame(Session& session);

#pragma once
// One connection of the client to one game server, from the first connection
// attempt to the end of play.
#include <chrono>
#include <string>
#include <vector>

#include <SDL.h>

#include "client/controls.h"
#include "client/lighting.h"
#include "client/maze_round.h"
#include "client/options.h"
#include "client/settings_file.h"
#include "client/snapshot.h"
#include "client/snapshot_buffer.h"
#include "client/tool_bar.h"
#include "client/world_renderer.h"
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
    SnapshotState snapshots;    // part map, snapshot buffer, clock offset, render time
    zan::NetClient net;
    bool connectStarted = false;  // what startConnect answered
    std::string error;            // shown in a message box when the session ends
    std::vector<DrawPart> frameParts;  // this frame's interpolated parts
    std::string playerName;            // own player name, from "welcome"
    std::string status = "connecting";
    bool welcomed = false;
    bool running = true;
    MazeRound maze;
    Controls controls;         // keys, mouse look, camera direction and distance
    PlayerSettings settings;   // shadows, shift lock, camera sensitivity
    std::string settingsPath;  // "settings.txt" in the per-user folder, or ""
    WorldState world;          // walk animation and camera of the world pass
    std::vector<ToolSlot> tools;
    std::chrono::steady_clock::time_point start;
    int snapshotCount = 0;
    zan::LightingParams lighting;
    bool joinSent = false;  // "join" went out at joinTime (session clock)
    double joinTime = 0;

    double now = 0;          // session clock of this frame, seconds
    double previousNow = 0;  // session clock of the previous frame
    double dt = 0;           // this frame's step, 0 to 0.1 s
};

// Runs a session in the window until it ends; restart is set when the client
// must connect again with the options as rewritten. Returns 0 when the server
// welcomed the player, else 1.
int runSession(Options& options, SDL_Window* window, unsigned int partTexture, bool& restart);

// The frame's work up to the drawing: clock, events, network and join
// watchdog, frame step, snapshot interpolation.
// False when the session must end at once, without drawing this frame.
bool updateFrame(Session& session);

// The frame's drawing, the timed stop and the buffer swap.
void drawFrame(Session& session);

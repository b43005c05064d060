#pragma once
// One connection of the client to one game server, from the first connection
// attempt to the end of play.
#include <chrono>
#include <stop_token>
#include <string>
#include <vector>

#include <SDL.h>

#include "client/asset_pump.h"
#include "client/controls.h"
#include "client/dispatcher.h"
#include "client/frame_clock.h"
#include "client/frame_pacer.h"
#include "client/gui/gui.h"
#include "client/hud/hud.h"
#include "client/hud/loading_screen.h"
#include "client/hud/pass_dialog.h"
#include "client/join_watchdog.h"
#include "client/options.h"
#include "client/player_input.h"
#include "client/session_status.h"
#include "client/tool_bar.h"
#include "client/world/clothing.h"
#include "client/world/lighting.h"
#include "client/world/maze_round.h"
#include "client/world/snapshot.h"
#include "client/world/snapshot_buffer.h"
#include "client/world/world_renderer.h"
#include "net/net.h"

// Everything that lives for one connection. Members are built in declaration
// order and destroyed in reverse: the connection is started before anything
// that sends through it is built, and every frame step is handed only the
// members it reads or changes. The textures that members hold (meshes,
// clothing, the overlays' pictures) go with them, on the main thread with
// the OpenGL context current.
struct Session {
    Session(Options& options, SDL_Window* window, unsigned int partTexture, bool& restart);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    // Tells every download to stop before the members that wait for them
    // go, so that ending a session never waits out a slow web API.
    ~Session() { downloadStop.request_stop(); }

    Options& options;
    SDL_Window* window;
    unsigned int partTexture;
    bool& restart;

    std::stop_source downloadStop;  // every download of the session sees it

    FrameClock frame;          // drawable size, then each frame's clock
    MeshAssets meshes;         // catalog meshes and their downloads
    clothing::Cache clothing;  // clothing pictures and their downloads
    loading::Screen loading;   // covers the window until the game is ready
    WorldState world;          // walk animation and camera of the world pass
    SnapshotState snapshots;   // part map, snapshot buffer, clock offset, render time
    zan::NetClient net;
    JoinWatch join;            // what startConnect answered; the "join" and when it went out
    SessionStatus status;      // own name, status and error texts, welcomed and running flags
    PassDialog passDialog;     // the purchase dialog, closed until the server offers something
    std::vector<DrawPart> frameParts;  // this frame's interpolated parts
    MazeRound maze;
    Controls controls;         // keys, mouse look, camera direction and distance
    std::vector<ToolSlot> tools;
    guiclient::Gui gui;        // the player's GUI, loaded from the server's "gui" message
    social::Hud hud;           // player list, chat, toasts, settings menu and the player's settings
    std::string settingsPath;  // "settings.txt" in the per-user folder, or ""
    std::chrono::steady_clock::time_point start;
    int snapshotCount = 0;
    int loadedFrames = 0;      // frames drawn since the loading screen has gone
    zan::LightingParams lighting;
    InputContext input;        // what the event router and the movement step read, and how they send
    FramePacer pacer;          // keeps to 60 frames a second where the swap does not wait
};

// Runs a session in the window until it ends; restart is set when the client
// must connect again with the options as rewritten. Returns 0 when the server
// welcomed the player, else 1.
int runSession(Options& options, SDL_Window* window, unsigned int partTexture, bool& restart);

// The session parts that the server's messages change, for this frame's poll.
MessageTargets messageTargets(Session& session);

// The frame's work up to the drawing: clock, events, network and join
// watchdog, movement message, frame step, snapshot interpolation, asset
// downloads, loading progress.
// False when the session must end at once, without drawing this frame.
bool updateFrame(Session& session);

// The frame's drawing (world, health bars, the GUI's step, then the surface
// GUIs, overlays), the timed stop, the buffer swap and the wait for the rest
// of the frame where the swap did not wait for the display.
void drawFrame(Session& session);

// The end of a session: prints the final status line, shows the error text
// in a message box unless it is empty or the run is timed, and returns 0 when
// the server welcomed the player, else 1.
int finishSession(Session& session);

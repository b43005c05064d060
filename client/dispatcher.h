#pragma once
// The session's handling of every message the game server sends, on the
// parts of the session that the messages change.
#include <vector>

#include "client/controls.h"
#include "client/gui/gui.h"
#include "client/hud/hud.h"
#include "client/hud/loading_screen.h"
#include "client/hud/pass_dialog.h"
#include "client/options.h"
#include "client/session_status.h"
#include "client/tool_bar.h"
#include "client/world/lighting.h"
#include "client/world/maze_round.h"
#include "client/world/message_reader.h"
#include "client/world/snapshot_buffer.h"
#include "core/json.h"

// What the server's messages change, handed over for one network poll.
struct MessageTargets {
    SessionStatus& status;      // "welcome", "kick", "teleport" (recorded there, applied by the session)
    const Options& options;     // the current job, which a teleport must differ from
    double now;                 // session clock of this frame
    std::vector<ToolSlot>& tools;
    MazeRound& maze;
    Controls& controls;         // a new maze mode turns the camera
    SnapshotState& snapshots;
    zan::LightingParams& lighting;
    int& snapshotCount;         // snapshots accepted into the buffer
    guiclient::Gui& gui;        // "gui", "guiupdate", "surfaceupdate", "remote", "pass_result", "hp"
    social::Hud& hud;           // the overlay's messages, and the settings the game offers
    PassDialog& passDialog;     // "pass_offer", "pass_result"
    loading::Screen& loading;   // what has come in of the game, and its pictures' downloads
};

// Handles one received message, by its string member "t": "welcome",
// "teleport", "kick", "tools", "maze_round", "snapshot" and the GUI
// runtime's messages ("gui" loads the player's GUI under the name the
// "welcome" gave; "hp" reads "v" and "m" as 100 when they are no numbers);
// "welcome", "players", "friendreq", "badge", "friend_status", "notice",
// "hp" and "chat" also go to the overlay; "pass_offer" and "pass_result" go
// to the purchase dialog, which then takes the keyboard and the pointer from
// the chat, the GUI and the player's controls while it is open. A message
// of any other type, or without a "t", is ignored. Members that are missing
// or of the wrong type take their defaults; only a "teleport" is rejected
// whole when its checks fail. The loading screen learns of the first
// "welcome" (the game's name, creator and pictures, whose downloads start
// from the web API base of the options), of "gui", "players" and of every
// snapshot buffered.
void dispatchMessage(const zan::Json& message, const MessageTargets& targets);
// The same for a message read from its text, with a snapshot's parts read
// already.
void dispatchMessage(ReceivedMessage received, const MessageTargets& targets);

#pragma once
// The built-in maze game mode: its state, as the last "maze_round" message
// gave it, and every way it changes the frame. The mode text names the
// phase: "" outside the mode, "lobby" between rounds, "maze" while playing.
//
// Any mode: sky and fog take the maze's own colour and range, the camera
//   stays within kMazeCameraReach and is pulled in by walls, a camera closer
//   than kMazeHideDistance hides the whole followed character, the maze's
//   kMazeGlowingPart parts are drawn unlit, and there is no first person.
// "maze": F and the left click fire (not while the round is ending), the
//   camera looks over the shoulder, the "input" message never reports a
//   mouse lock, and the session draws no crosshair of its own.
// "lobby": E asks to spectate.
// A watched name: the camera follows that player, over the shoulder.
// A change of mode turns the camera to the mode's start view.
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/value.h"

struct MazeRound {
    std::string mode;
    std::string watched;  // the player the camera follows; "" for the own character
    int round = 0;
    int countdown = 0;
    int boss = 0;
    int hits = 0;
    bool escape = false;
    bool ending = false;

    bool active() const { return !mode.empty(); }
    bool playing() const { return mode == "maze"; }
    bool inLobby() const { return mode == "lobby"; }
    bool spectating() const { return !watched.empty(); }
    bool canFire() const { return playing() && !ending; }
    bool overShoulder() const { return playing() || spectating(); }
    bool allowsFirstPerson() const { return !active() && !spectating(); }
    // The name whose character the camera follows.
    std::string_view followed(std::string_view ownName) const { return spectating() ? watched : ownName; }
};

// The colour of sky and fog during a maze round, and the fog's range.
constexpr zan::Color3 kMazeSky{0.11, 0.15, 0.23};
constexpr double kMazeFogStart = 20;
constexpr double kMazeFogEnd = 115;
// How far the camera may stand from its target in a maze round.
constexpr double kMazeCameraReach = 15;
// A maze camera closer than this to its target hides the followed character.
constexpr double kMazeHideDistance = 2.4;
// The maze's parts of this name are drawn without light.
constexpr std::string_view kMazeGlowingPart = "ShadowEye";

// Where the camera turns when a round enters the mode.
struct CameraStart {
    double yaw = 0;
    double pitch = 0;
    double distance = 0;  // the wanted camera distance
};
CameraStart cameraStart(std::string_view mode);

// Applies a "maze_round" message: every value is read (numbers truncated to
// int, 0 when missing or out of range; flags false when missing). Returns
// the start view the camera turns to when the mode is another than the
// current one, and nothing otherwise.
std::optional<CameraStart> applyMazeRound(const zan::Json& message, MazeRound& maze);

/*
 * Copies a round message into the maze state and reports a start view when the mode changes.
 */
#include "client/world/maze_round.h"

#include <numbers>

#include "core/json_int.h"

CameraStart cameraStart(std::string_view mode) {
    if (mode == "maze") return {std::numbers::pi, 0.27, 9};
    return {0, 0.27, 11};
}

std::optional<CameraStart> applyMazeRound(const zan::Json& message, MazeRound& maze) {
    const std::string mode = message.at("mode").str();
    std::optional<CameraStart> start;
    // Compared before maze.mode is overwritten below; otherwise no change would be noticed. A
    // repeated message with the same mode returns nothing, so the player's camera angle is left
    // alone.
    if (mode != maze.mode) start = cameraStart(mode);
    maze.mode = mode;
    maze.watched = message.at("watch").str();
    maze.round = zan::jsonInteger<int>(message.at("round"), 0);
    maze.countdown = zan::jsonInteger<int>(message.at("countdown"), 0);
    maze.boss = zan::jsonInteger<int>(message.at("boss"), 0);
    maze.hits = zan::jsonInteger<int>(message.at("hits"), 0);
    maze.escape = message.at("escape").boolean(false);
    maze.ending = message.at("ending").boolean(false);
    return start;
}

/*
 * Takes a "maze_round" message over into the stored round and, when the mode has changed, puts the
 * camera at that mode's starting view.
 */
#include "client/maze_round.h"

#include <numbers>

#include "client/controls.h"
#include "core/json_int.h"

CameraStart cameraStart(std::string_view mode) {
    if (mode == "maze") return {std::numbers::pi, 0.27, 9};
    return {0, 0.27, 11};
}

void applyMazeRound(const zan::Json& message, MazeRound& maze, Controls& controls) {
    const std::string mode = message.at("mode").str();
    // Compared before the new mode is stored below. A further message for the same mode leaves the
    // camera as the player turned it.
    if (mode != maze.mode) {
        const CameraStart start = cameraStart(mode);
        controls.yaw = start.yaw;
        controls.pitch = start.pitch;
        controls.targetDistance = start.distance;
    }
    maze.mode = mode;
    maze.watched = message.at("watch").str();
    maze.round = zan::jsonInteger<int>(message.at("round"), 0);
    maze.countdown = zan::jsonInteger<int>(message.at("countdown"), 0);
    maze.boss = zan::jsonInteger<int>(message.at("boss"), 0);
    maze.hits = zan::jsonInteger<int>(message.at("hits"), 0);
    maze.escape = message.at("escape").boolean(false);
    maze.ending = message.at("ending").boolean(false);
}

#pragma once
// The state of the built-in maze game mode, as the last "maze_round" message
// gave it: it feeds the maze HUD, the camera and the controls.
#include <string>

struct MazeRound {
    std::string mode;     // "" outside the mode; "maze" turns F and left click into firing, "lobby" lets E spectate
    std::string watched;  // the player the camera follows; "" for the own character
    int round = 0;
    int countdown = 0;
    int boss = 0;
    int hits = 0;
    bool escape = false;
    bool ending = false;  // set: firing stops
};

#pragma once
// The plain records that the overlay's state and its geometry share: the
// integer rectangle every hit test uses and the rows of the player list.
#include <cstdint>
#include <string>
#include <vector>

namespace social {

// An integer rectangle; (px, py) is inside when x <= px < x + w and
// y <= py < y + h.
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// One leaderboard cell of a player row.
struct Stat {
    std::string name;   // the column's title
    std::string value;  // the text shown in the cell
};

// One row of the player list.
struct Entry {
    std::int64_t id = 0;
    std::string name;
    bool showIcon = false;  // draw the platform icon before the name
    std::vector<Stat> stats;
};

}  // namespace social

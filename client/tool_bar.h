#pragma once
// The tool bar at the bottom of the screen: one numbered 64 x 64 slot per
// tool of the player, 70 pixels apart, centred, the equipped ones framed.
#include <string>
#include <vector>

struct ToolSlot {
    std::string name;
    bool equipped = false;
};

// The name cut byte by byte until it is at most 56 pixels wide at 12 px; a
// name of one byte is never cut.
std::string fitToolName(std::string name);

// The left edge of the first slot for `count` slots in a window `width` wide.
int toolBarLeft(int count, int width);

// Draws the bar in the current 2D projection; the caller sets the 2D state.
void drawToolBar(const std::vector<ToolSlot>& slots, int width, int height);

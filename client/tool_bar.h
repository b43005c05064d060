#pragma once
// The tool bar at the bottom of the screen: one numbered 64 x 64 slot per
// tool of the player, 70 pixels apart, centred, the equipped ones framed.
// Drawing and the click test both take the slots' boxes from toolSlotBox.
#include <cstddef>
#include <string>
#include <vector>

struct ToolSlot {
    std::string name;
    bool equipped = false;
};

// What one "tools" message may make the bar hold: the slots and the bytes of
// a name kept, so that what is measured and drawn every frame stays small.
constexpr std::size_t kMaxToolSlots = 100;
constexpr std::size_t kMaxToolNameBytes = 1000;

// The side of a slot's square box, in pixels.
constexpr int kToolSlotSize = 64;

// The top-left corner of a slot's box.
struct ToolSlotBox {
    int x = 0;
    int y = 0;

    bool contains(int px, int py) const {
        return px >= x && px < x + kToolSlotSize && py >= y && py < y + kToolSlotSize;
    }
};

// The left edge of the first slot for `count` slots in a window `width` wide.
int toolBarLeft(int count, int width);

// The box of slot `index` (from 0) of `count` slots in a drawable of width x height.
ToolSlotBox toolSlotBox(int index, int count, int width, int height);

// The slot whose box holds the point (x, y), or -1 (the gaps between slots included).
int toolSlotAt(int x, int y, int count, int width, int height);

// The longest start of the name (cut at any byte) that is at most 56 pixels
// wide at 12 px; a name is never cut below one byte. Linear in its length.
std::string fitToolName(std::string name);

// Draws the bar as a 2D layer of its own (see mazeHud::Layer2D) over the
// width x height window.
void drawToolBar(const std::vector<ToolSlot>& slots, int width, int height);

/*
 * Works out the tool bar's layout afresh from the slot count and window size, keeping no state, so
 * a click finds the drawn slot as long as both get the same numbers. Names are shortened while
 * drawing, and the stored slots stay whole.
 */
#include "client/tool_bar.h"

#include "client/draw/primitives.h"

namespace {

// Slots are this far apart, from left edge to left edge.
constexpr int kSlotPitch = 70;
// A slot's box ends this far above the bottom of the drawable.
constexpr int kBottomMargin = 14;

}  // namespace

int toolBarLeft(int count, int width) {
    // No gap follows the last slot: 3 slots take 70 * 3 - 6 = 204 pixels, so at width 800 the bar
    // starts at 298.
    return (width - (kSlotPitch * count - (kSlotPitch - kToolSlotSize))) / 2;
}

ToolSlotBox toolSlotBox(int index, int count, int width, int height) {
    return {toolBarLeft(count, width) + kSlotPitch * index, height - kBottomMargin - kToolSlotSize};
}

int toolSlotAt(int x, int y, int count, int width, int height) {
    for (int slot = 0; slot < count; ++slot)
        if (toolSlotBox(slot, count, width, height).contains(x, y)) return slot;
    return -1;
}

std::string fitToolName(std::string name) {
    if (name.size() <= 1) return name;
    // Indexed by byte count, so one measurement serves every length tried below.
    const std::vector<double> widths = mazeHud::prefixWidths(name, 12);
    std::size_t length = name.size();
    while (length > 1 && widths[length] > 56) --length;
    name.resize(length);
    return name;
}

void drawToolBar(const std::vector<ToolSlot>& slots, int width, int height) {
    const mazeHud::Layer2D layer(width, height);
    guiclient::PaintBatch& batch = layer.batch();
    const int count = static_cast<int>(slots.size());
    for (int i = 0; i < count; ++i) {
        const ToolSlotBox box = toolSlotBox(i, count, width, height);
        // Drawn before the box, which leaves a 3-pixel border of it showing.
        if (slots[i].equipped) batch.rectangle(box.x - 3, box.y - 3, 70, 70, {0.25, 0.55, 1, 1});
        batch.rectangle(box.x, box.y, kToolSlotSize, kToolSlotSize, {0.06, 0.08, 0.12, 0.85});
        mazeHud::text(batch, box.x + 5, box.y + 5, std::to_string(i + 1), 16);
        mazeHud::text(batch, box.x + 4, box.y + 46, fitToolName(slots[i].name), 12);
    }
}

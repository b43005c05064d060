#include "client/tool_bar.h"

#include "client/primitives.h"

std::string fitToolName(std::string name) {
    while (name.size() > 1 && mazeHud::textWidth(name, 12) > 56) name.pop_back();
    return name;
}

int toolBarLeft(int count, int width) {
    return (width - (70 * count - 6)) / 2;
}

void drawToolBar(const std::vector<ToolSlot>& slots, int width, int height) {
    const int left = toolBarLeft(static_cast<int>(slots.size()), width);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const int x = left + 70 * static_cast<int>(i);
        if (slots[i].equipped) mazeHud::rectangle(x - 3, height - 81, 70, 70, 0.25, 0.55, 1, 1);
        mazeHud::rectangle(x, height - 78, 64, 64, 0.06, 0.08, 0.12, 0.85);
        mazeHud::text(x + 5, height - 73, std::to_string(i + 1), 16);
        mazeHud::text(x + 4, height - 32, fitToolName(slots[i].name), 12);
    }
}

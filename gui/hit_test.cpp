/*
 * Answers pointer queries by walking the item list from its back, so the item painted last is
 * tried first. hitTest and hoverSet apply the same two tests and so stop at the same object;
 * hoverSet also gathers the objects passed on the way. Both return instances, while findItem
 * returns a pointer into the caller's list.
 */
#include "gui/hit_test.h"

#include <string>

#include "gui/class_kinds.h"

namespace zan::gui {
namespace {

const std::string kActive = "Active";

}  // namespace

bool containsPoint(const Item& item, double x, double y) {
    // The negated form also rejects NaN coordinates, and a width or height of 0 holds no point.
    if (!(item.x <= x && x < item.x + item.w && item.y <= y && y < item.y + item.h)) return false;
    return !item.clipped ||
           (item.clipX <= x && x < item.clipX + item.clipW && item.clipY <= y && y < item.clipY + item.clipH);
}

bool isInteractive(const std::shared_ptr<Instance>& inst) {
    const std::string& className = inst->className();
    return (classKinds(className) & kindGuiButton) || className == "TextBox" || className == "ScrollingFrame" ||
           inst->boolean(kActive, false);
}

std::shared_ptr<Instance> hitTest(const std::vector<Item>& items, double x, double y) {
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (containsPoint(*it, x, y) && isInteractive(it->inst)) return it->inst;
    return nullptr;
}

std::vector<std::shared_ptr<Instance>> hoverSet(const std::vector<Item>& items, double x, double y) {
    std::vector<std::shared_ptr<Instance>> hovered;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (!containsPoint(*it, x, y)) continue;
        hovered.push_back(it->inst);
        if (isInteractive(it->inst)) break;
    }
    return hovered;
}

const Item* findItem(const std::vector<Item>& items, const std::shared_ptr<Instance>& inst) {
    // The result points into items, so it holds only until that vector is changed or destroyed.
    for (const Item& item : items)
        if (item.inst == inst) return &item;
    return nullptr;
}

}  // namespace zan::gui

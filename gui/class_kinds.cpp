#include "gui/class_kinds.h"

#include <unordered_map>
#include <utility>

#include "core/class_table.h"
#include "core/instance.h"

namespace zan::gui {
namespace {

std::unordered_map<std::string, unsigned> buildKinds() {
    const std::pair<ClassKind, const char*> bases[] = {
        {kindGuiObject, "GuiObject"},
        {kindGuiButton, "GuiButton"},
        {kindUIPadding, "UIPadding"},
        {kindUIListLayout, "UIListLayout"},
        {kindUIGridLayout, "UIGridLayout"},
        {kindUIAspectRatioConstraint, "UIAspectRatioConstraint"},
        {kindUIScale, "UIScale"},
        {kindUICorner, "UICorner"},
        {kindUIStroke, "UIStroke"},
    };
    std::unordered_map<std::string, unsigned> kinds;
    for (const auto& [className, base] : classTable()) {
        unsigned bits = 0;
        for (const auto& [kind, baseName] : bases)
            if (Instance::classIsA(className, baseName)) bits |= kind;
        kinds.emplace(className, bits);
    }
    return kinds;
}

}  // namespace

unsigned classKinds(const std::string& className) {
    static const std::unordered_map<std::string, unsigned> kinds = buildKinds();
    const auto it = kinds.find(className);
    return it == kinds.end() ? 0 : it->second;
}

Components componentsOf(const Instance& inst) {
    Components found;
    const std::pair<ClassKind, const Instance* Components::*> slots[] = {
        {kindUIPadding, &Components::padding},     {kindUIListLayout, &Components::listLayout},
        {kindUIGridLayout, &Components::gridLayout}, {kindUIAspectRatioConstraint, &Components::aspectRatio},
        {kindUIScale, &Components::scale},         {kindUICorner, &Components::corner},
        {kindUIStroke, &Components::stroke},
    };
    for (const auto& child : inst.children()) {
        const unsigned kinds = classKinds(child->className());
        for (const auto& [kind, slot] : slots)
            if ((kinds & kind) && !(found.*slot)) found.*slot = child.get();
    }
    return found;
}

}  // namespace zan::gui

#pragma once
// What the layout asks of an object's class, answered from the fixed class
// table once for every class: the walk asks it of every child of every
// container in every pass, and a walk up the table per question would cost
// more than the rest of the layout together.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/instance.h"

namespace zan::gui {

// Bits of classKinds: the class IsA the named class.
enum ClassKind : unsigned {
    kindGuiObject = 1u << 0,
    kindGuiButton = 1u << 1,
    kindUIPadding = 1u << 2,
    kindUIListLayout = 1u << 3,
    kindUIGridLayout = 1u << 4,
    kindUIAspectRatioConstraint = 1u << 5,
    kindUIScale = 1u << 6,
    kindUICorner = 1u << 7,
    kindUIStroke = 1u << 8,
};

// The ClassKind bits of the class; 0 for a class not in the table.
unsigned classKinds(const std::string& className);

// The layout takes no more than the first kMostChildren children that it
// shows of any object (visible GUI objects, or the enabled ScreenGuis of the
// root): as many as one pass can give items (the item limit and one more),
// so that an object with many thousands of children costs what the items a
// pass can show cost. Children it never shows (folders, scripts, hidden
// objects) take no place among them; components are found among all.
inline constexpr std::size_t kMostChildren = 4001;

// The places in inst's children of those whose class the layout can show:
// the GUI objects and the ScreenGuis, in child order.
std::vector<std::uint32_t> shownClassChildren(const Instance& inst);

// The first direct child whose class IsA each component class, as
// Instance::findFirstChildOfClass finds it, or null; found in one pass over
// the children. Valid while the children stay as they are.
struct Components {
    const Instance* padding = nullptr;
    const Instance* listLayout = nullptr;
    const Instance* gridLayout = nullptr;
    const Instance* aspectRatio = nullptr;
    const Instance* scale = nullptr;
    const Instance* corner = nullptr;
    const Instance* stroke = nullptr;
};

Components componentsOf(const Instance& inst);

}  // namespace zan::gui

#pragma once
// What the layout reads of one object's own properties, taken from its
// property map once and kept with the instance until a property changes (or
// the children change, for its components): the walk reads the same few
// properties of every object in every frame, and looking each up by name in
// every frame cost about half of the layout.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/instance.h"
#include "core/value.h"
#include "gui/class_kinds.h"

namespace zan::gui {

struct ObjectProperties final : Instance::PropertyCache {
    unsigned kinds = 0;  // classKinds of the class
    // The rest is read for GUI objects only (kinds has kindGuiObject); the
    // numbers are made sane as readNumber and its kin make them.
    bool visible = true;
    bool clipsDescendants = false;
    bool scrolling = false;  // the class is exactly ScrollingFrame
    UDim2 size, position;
    Vec2 anchorPoint;
    double zIndex = 1, layoutOrder = 0;  // as readSortKey reads them
    // The written-back values as stored, for telling whether a write-back
    // changes them; absent when no Vec2 is stored.
    bool hasAbsolutePosition = false, hasAbsoluteSize = false;
    Vec2 absolutePosition, absoluteSize;

    // Of the components, as decorate and sizeOf read them (sane numbers):
    // a UICorner's CornerRadius, a UIStroke's Thickness, Transparency and
    // Color, a UIAspectRatioConstraint's AspectRatio, a UIScale's Scale.
    UDim cornerRadius;
    double strokeThickness = 1, strokeTransparency = 0;
    Color3 strokeColor{0, 0, 0};
    double aspectRatio = 1, scale = 1;

    // The components among the children, and where the children of classes
    // the layout shows are, found again when the children change.
    Components components;
    std::vector<std::uint32_t> shownClassChildren;
    std::optional<std::uint64_t> childrenReadAt;
};

// The object's properties as now stored, from its cache in the layout's slot
// when that was read at the same propertiesRevision and childrenRevision.
// The reference is valid until the instance's properties or children next
// change.
const ObjectProperties& objectProperties(const Instance& inst);

}  // namespace zan::gui

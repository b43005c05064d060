/*
 * Fills and refreshes the layout's cache entry that lives inside each instance. objectProperties
 * compares two revision counters with those of the last read and renews only the half that is out
 * of date: the object's own properties, or what was found among its children. Callers then share
 * the cached entry by reference, so a later call for the same instance can change what an earlier
 * reference shows.
 */
#include "gui/object_properties.h"

#include <string>

#include "gui/gui_numbers.h"

namespace zan::gui {
namespace {

// The names looked up when a cache is read again, built once.
const struct ReadNames {
    std::string scrollingFrame = "ScrollingFrame";
    std::string visible = "Visible";
    std::string clipsDescendants = "ClipsDescendants";
    std::string size = "Size";
    std::string position = "Position";
    std::string anchorPoint = "AnchorPoint";
    std::string zIndex = "ZIndex";
    std::string layoutOrder = "LayoutOrder";
    std::string absolutePosition = "AbsolutePosition";
    std::string absoluteSize = "AbsoluteSize";
    std::string cornerRadius = "CornerRadius";
    std::string thickness = "Thickness";
    std::string transparency = "Transparency";
    std::string color = "Color";
    std::string aspectRatio = "AspectRatio";
    std::string scale = "Scale";
} kRead;

// Whether a Vec2 is stored under the key, and which.
bool storedVec2(const Instance& inst, const std::string& key, Vec2& value) {
    const auto& properties = inst.properties();
    const auto found = properties.find(key);
    if (found == properties.end()) return false;
    const Vec2* stored = std::get_if<Vec2>(&found->second);
    if (!stored) return false;
    value = *stored;
    return true;
}

// Writes only the fields that belong to the object's kinds; the others keep what the cache entry
// already held, at first their defaults.
void readProperties(const Instance& inst, ObjectProperties& read) {
    read.kinds = classKinds(inst.className());
    if (read.kinds & kindUICorner) read.cornerRadius = readUDim(inst, kRead.cornerRadius, UDim{0, 0});
    if (read.kinds & kindUIStroke) {
        read.strokeThickness = readNumber(inst, kRead.thickness, 1);
        read.strokeTransparency = readNumber(inst, kRead.transparency, 0);
        read.strokeColor = inst.color(kRead.color, Color3{0, 0, 0});
    }
    if (read.kinds & kindUIAspectRatioConstraint) read.aspectRatio = readNumber(inst, kRead.aspectRatio, 1);
    if (read.kinds & kindUIScale) read.scale = readNumber(inst, kRead.scale, 1);
    // Components such as a UICorner need none of the lookups below, so they stop here.
    if (!(read.kinds & kindGuiObject)) return;
    read.visible = inst.boolean(kRead.visible, true);
    read.clipsDescendants = inst.boolean(kRead.clipsDescendants, false);
    read.scrolling = inst.className() == kRead.scrollingFrame;
    read.size = readUDim2(inst, kRead.size, UDim2{});
    read.position = readUDim2(inst, kRead.position, UDim2{});
    read.anchorPoint = readVec2(inst, kRead.anchorPoint, Vec2{0, 0});
    read.zIndex = readSortKey(inst, kRead.zIndex, 1);
    read.layoutOrder = readSortKey(inst, kRead.layoutOrder, 0);
    read.hasAbsolutePosition = storedVec2(inst, kRead.absolutePosition, read.absolutePosition);
    read.hasAbsoluteSize = storedVec2(inst, kRead.absoluteSize, read.absoluteSize);
}

}  // namespace

const ObjectProperties& objectProperties(const Instance& inst) {
    auto& cached = inst.propertyCache<ObjectProperties>(Instance::CacheSlot::layout);
    // The revision is noted after the read, so further calls skip the lookups by name until it
    // moves on.
    if (cached.readAt != inst.propertiesRevision()) {
        readProperties(inst, cached);
        cached.readAt = inst.propertiesRevision();
    }
    // Kept apart from the property check so that a changed Position, say, does not cause a new
    // search of the children. childrenReadAt starts empty, which differs from every revision, so
    // the first call always searches.
    if (cached.childrenReadAt != inst.childrenRevision()) {
        cached.components = componentsOf(inst);
        cached.shownClassChildren = shownClassChildren(inst);
        cached.childrenReadAt = inst.childrenRevision();
    }
    return cached;
}

}  // namespace zan::gui

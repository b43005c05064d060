/*
 * Tracks who holds a tool purely by parentage: a direct child of the character is held, a direct
 * child of the Backpack is stored, and no separate list is kept. Equipping first runs the unequip
 * path, which finds the player through its "Character" reference and creates a Backpack if needed,
 * then reparents the new tool and fires its event. Events fire after the move, so listeners see
 * the tool in its new place. The grip functions only compute a pose and change nothing.
 */
#include "core/tools.h"

#include <cmath>

namespace zan {
namespace {

bool isA(const std::shared_ptr<Instance>& inst, const char* className) {
    return Instance::classIsA(inst->className(), className);
}

// Looks at direct children only. The returned list is separate and shares ownership of the tools,
// so callers can reparent them while looping over it.
std::vector<std::shared_ptr<Instance>> toolsIn(const Instance& container) {
    std::vector<std::shared_ptr<Instance>> tools;
    for (const auto& child : container.children())
        if (isA(child, "Tool")) tools.push_back(child);
    return tools;
}

}  // namespace

std::shared_ptr<Instance> playerOfCharacter(DataModel& dataModel, const std::shared_ptr<Instance>& character) {
    for (const auto& player : dataModel.players->children()) {
        const Value ref = player->get("Character");
        if (const InstRef* target = std::get_if<InstRef>(&ref); target && target->lock() == character) return player;
    }
    return nullptr;
}

void activateTool(const std::shared_ptr<Instance>& tool, bool down) {
    if (!tool || !isA(tool, "Tool")) return;
    const Value enabled = tool->get("Enabled");
    // Only a bool that is false blocks the event; a value of another type counts as enabled.
    if (const bool* on = std::get_if<bool>(&enabled); on && !*on) return;
    (down ? tool->Activated : tool->Deactivated).fire({});
}

std::shared_ptr<Instance> ensureBackpack(const std::shared_ptr<Instance>& player) {
    if (auto backpack = player->findFirstChildOfClass("Backpack")) return backpack;
    auto backpack = Instance::create("Backpack", "");
    backpack->setParent(player);
    return backpack;
}

void unequipTools(DataModel& dataModel, const std::shared_ptr<Instance>& humanoid) {
    const auto character = humanoid->parent();
    if (!character) return;
    const auto player = playerOfCharacter(dataModel, character);
    for (const auto& tool : toolsIn(*character)) {
        // The Backpack is looked up again for each tool, because an Unequipped listener may have
        // removed it in the meantime.
        tool->setParent(player ? ensureBackpack(player) : nullptr);
        tool->Unequipped.fire({});
    }
}

void equipTool(DataModel& dataModel, const std::shared_ptr<Instance>& humanoid, const std::shared_ptr<Instance>& tool) {
    const auto character = humanoid->parent();
    if (!character || !tool || !isA(tool, "Tool") || tool->parent() == character) return;
    const std::shared_ptr<Instance> held = tool;  // listeners below may drop the caller's pointer
    // Must come before the new tool is parented to the character, or that tool would be among
    // those put away.
    unequipTools(dataModel, humanoid);
    held->setParent(character);
    const auto handle = held->findFirstChild("Handle", false);
    if (handle && isA(handle, "BasePart")) {
        for (const auto& part : held->descendants()) {
            if (!isA(part, "BasePart")) continue;
            part->set("Anchored", true);
            part->set("CanCollide", false);
            // The handle is anchored like the other parts but is the origin of the offsets, so it
            // gets none. With the handle at (1, 5, 0), a part at (3, 5, 0) gets (2, 0, 0).
            if (part == handle) continue;
            const Vec3 at = part->vec3("Position", {});
            const Vec3 handleAt = handle->vec3("Position", {});
            part->set("ToolOffset", Vec3{at.x - handleAt.x, at.y - handleAt.y, at.z - handleAt.z});
        }
    }
    held->Equipped.fire({});
}

void giveStarterTools(DataModel& dataModel, const std::shared_ptr<Instance>& player) {
    const auto backpack = ensureBackpack(player);
    auto gear = player->findFirstChildOfClass("StarterGear");
    if (!gear) {
        gear = Instance::create("StarterGear", "");
        gear->setParent(player);
    }
    const auto pack = dataModel.root->findFirstChild("StarterPack", false);
    for (const auto& container : {pack, gear}) {
        if (!container) continue;
        // Clones are handed out so that the originals stay in their container for the next call.
        for (const auto& tool : toolsIn(*container)) tool->clone()->setParent(backpack);
    }
}

std::vector<std::shared_ptr<Instance>> playerTools(const std::shared_ptr<Instance>& player) {
    std::vector<std::shared_ptr<Instance>> tools;
    // Unlike ensureBackpack, this creates nothing: a missing Backpack just adds no tools.
    if (const auto backpack = player->findFirstChildOfClass("Backpack")) tools = toolsIn(*backpack);
    const Value ref = player->get("Character");
    if (const InstRef* target = std::get_if<InstRef>(&ref)) {
        if (const auto character = target->lock()) {
            const auto held = toolsIn(*character);
            tools.insert(tools.end(), held.begin(), held.end());
        }
    }
    return tools;
}

Vec3 gripHandPoint(double side, double armAngle) {
    const double a = armAngle * 3.14159265358979 / 180;
    const double s = std::sin(a);
    const double c = std::cos(a);
    // For side 1, 0 degrees gives (1.5, 0, 0), 90 gives about (1.5, 1.5, -2) and 180 about (1.5,
    // 4, 0). The 0.5 * s term lowers the point only while the sine is positive, so -90 gives y =
    // 2.
    return {side * 1.5, (s > 0 ? 2 - 0.5 * s : 2) - 2 * c, -2 * s};
}

GripPose gripPose(const std::shared_ptr<Instance>& tool) {
    GripPose pose;
    // Any GripHand other than exactly "Left" counts as right.
    pose.side = tool->string("GripHand", "Right") == "Left" ? -1 : 1;
    pose.armAngle = tool->number("GripArmAngle", 90);
    pose.rotation = tool->vec3("GripRot", {});
    const Vec3 hand = gripHandPoint(pose.side, pose.armAngle);
    const Vec3 grip = tool->vec3("GripPos", {});
    pose.offset = {hand.x - grip.x, hand.y - grip.y, hand.z - grip.z};
    return pose;
}

}  // namespace zan

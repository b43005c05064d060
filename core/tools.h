#pragma once
// Moving tools between a player's Backpack and character, the tool events,
// starter tools and the grip of a held tool.
#include <memory>
#include <vector>

#include "core/data_model.h"
#include "core/instance.h"
#include "core/value.h"

namespace zan {

// Where and how a hand holds a tool.
struct GripPose {
    Vec3 offset;           // hand point minus the tool's GripPos
    Vec3 rotation;         // the tool's GripRot
    double side = 1;       // -1 left hand, +1 right hand
    double armAngle = 90;  // degrees
};

// The first player whose "Character" refers to character (a null character
// matches a player whose reference is empty or expired); empty when none.
std::shared_ptr<Instance> playerOfCharacter(DataModel& dataModel, const std::shared_ptr<Instance>& character);

// Fires the tool's Activated (down) or Deactivated (up), unless it is not a
// Tool or its "Enabled" holds false.
void activateTool(const std::shared_ptr<Instance>& tool, bool down);

// The player's first Backpack, made and parented when there is none.
std::shared_ptr<Instance> ensureBackpack(const std::shared_ptr<Instance>& player);

// Puts every tool the humanoid's character holds into the player's Backpack
// (detaches them when the character has no player) and fires Unequipped on each.
void unequipTools(DataModel& dataModel, const std::shared_ptr<Instance>& humanoid);

// Makes the humanoid's character hold tool, unequipping the others first;
// with a BasePart "Handle" the tool's parts are anchored, made non-colliding
// and given their "ToolOffset" from the handle. Fires Equipped. Nothing
// happens when the character already holds it.
void equipTool(DataModel& dataModel, const std::shared_ptr<Instance>& humanoid, const std::shared_ptr<Instance>& tool);

// Copies the tools of the game's StarterPack and of the player's StarterGear
// (made when missing) into the player's Backpack.
void giveStarterTools(DataModel& dataModel, const std::shared_ptr<Instance>& player);

// The tools in the player's Backpack, then those its character holds.
std::vector<std::shared_ptr<Instance>> playerTools(const std::shared_ptr<Instance>& player);

// The hand point of an arm raised armAngle degrees on the given side.
Vec3 gripHandPoint(double side, double armAngle);

// The grip of a tool from its GripHand, GripArmAngle, GripPos and GripRot.
GripPose gripPose(const std::shared_ptr<Instance>& tool);

}  // namespace zan

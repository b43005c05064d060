// Tools and the characters that hold them: the player of a character,
// activation, equipping and unequipping, starter tools, the backpack and the grip.
#include "core/tools.h"

#include <gtest/gtest.h>

#include "tests/core/tree_helpers.h"

namespace zan {
namespace {

using Lines = std::vector<std::string>;

using test::make;

// A game with one player whose character holds a humanoid.
struct World {
    // Members are initialised in the order they are declared, and each line below uses an earlier
    // one: the player and the character need the game, the humanoid needs the character. Keep this
    // order.
    DataModel game;
    std::shared_ptr<Instance> player = make("Player", "pl", game.players);
    std::shared_ptr<Instance> character = make("Model", "char", game.workspace);
    std::shared_ptr<Instance> humanoid = make("Humanoid", "hum", character);
    // The character sits in the workspace, not under the player, so this property is the only link
    // between the two.
    World() { player->set("Character", InstRef(character)); }
};

TEST(Tools, PlayerOfCharacterMatchesTheReference) {
    World w;
    auto stranger = make("Player", "stranger", w.game.players);
    EXPECT_EQ(playerOfCharacter(w.game, w.character), w.player);
    EXPECT_EQ(playerOfCharacter(w.game, make("Model", "other")), nullptr);
    // A null character matches the first player with an empty reference.
    EXPECT_EQ(playerOfCharacter(w.game, nullptr), nullptr);
    // Until now the stranger had no match for null, so a player whose Character was not set does
    // not count. Only a stored empty reference does, and the first player is passed over because
    // its reference is live.
    stranger->set("Character", InstRef());
    EXPECT_EQ(playerOfCharacter(w.game, nullptr), stranger);
}

TEST(Tools, ActivateHonoursEnabledOnlyWhenItIsFalse) {
    auto tool = make("Tool", "t");
    test::EventLog log;
    log.watch(tool);
    activateTool(tool, true);
    activateTool(tool, false);
    EXPECT_EQ(log.take(), (Lines{"t.Activated()", "t.Deactivated()"}));
    tool->set("Enabled", false);
    // Setting a property can log a Changed line; taking it here leaves only activation events for
    // the next check.
    log.take();
    activateTool(tool, true);
    EXPECT_TRUE(log.take().empty());
    tool->set("Enabled", 0.0);  // not a bool: counts as enabled
    log.take();
    activateTool(tool, true);
    EXPECT_EQ(log.take(), (Lines{"t.Activated()"}));
    // Only tools are activated; a part's Activated and Deactivated stay quiet.
    activateTool(nullptr, true);
    auto part = make("Part", "p");
    log.watch(part);
    activateTool(part, true);
    activateTool(part, false);
    EXPECT_TRUE(log.take().empty());
}

TEST(Tools, EquipMovesTheHeldToolBackAndSetsUpTheParts) {
    World w;
    // The first call makes the Backpack and later calls return the same one, which the child count
    // at the end confirms.
    auto first = make("Tool", "first", ensureBackpack(w.player));
    auto second = make("Tool", "second", ensureBackpack(w.player));
    auto handle = make("Part", "Handle", second);
    handle->set("Position", Vec3{1, 2, 3});
    // The blade lies one folder deeper, so the set-up must reach all descendants of the tool, not
    // just its direct children.
    auto blade = make("Part", "Blade", make("Folder", "inner", second));
    blade->set("Position", Vec3{4, 6, 8});
    test::EventLog log;
    // Watching starts after the tools are parented, so their move into the Backpack is not in the
    // log.
    log.watch(first);
    log.watch(second);

    equipTool(w.game, w.humanoid, first);
    EXPECT_EQ(log.take(), (Lines{"first.Changed(Parent)", "first.Equipped()"}));
    equipTool(w.game, w.humanoid, first);  // already held: nothing at all
    EXPECT_TRUE(log.take().empty());

    equipTool(w.game, w.humanoid, second);
    // The old tool is put away and told so before the new one moves. Each tool changes parent
    // before its own event, so a listener for Equipped already finds it in the character.
    EXPECT_EQ(log.take(), (Lines{"first.Changed(Parent)", "first.Unequipped()", "second.Changed(Parent)",
                                 "second.Equipped()"}));
    EXPECT_EQ(first->parent(), ensureBackpack(w.player));
    EXPECT_EQ(second->parent(), w.character);
    for (const auto& part : {handle, blade}) {
        // Each fallback is the opposite of the expected value, so a property that was not set
        // fails the check.
        EXPECT_TRUE(part->boolean("Anchored", false));
        EXPECT_FALSE(part->boolean("CanCollide", true));
    }
    EXPECT_FALSE(handle->properties().contains("ToolOffset"));
    // The offset is the part's position relative to the handle: (4, 6, 8) - (1, 2, 3) = (3, 4, 5).
    // The handle is the origin and gets none.
    const Vec3 offset = blade->vec3("ToolOffset", {});
    EXPECT_EQ(offset.x, 3);
    EXPECT_EQ(offset.y, 4);
    EXPECT_EQ(offset.z, 5);
    EXPECT_EQ(ensureBackpack(w.player)->name(), "Backpack");
    EXPECT_EQ(w.player->children().size(), 1u);  // one Backpack, made once
}

TEST(Tools, EquipWithoutABasePartHandleTouchesNoPart) {
    World w;
    auto tool = make("Tool", "t");
    auto part = make("Part", "p", tool);
    // The right name is not enough: a folder called Handle is no base part, so the tool is
    // equipped but its parts keep their properties.
    make("Folder", "Handle", tool);
    test::EventLog log;
    log.watch(tool);
    equipTool(w.game, w.humanoid, tool);
    EXPECT_EQ(log.take(), (Lines{"t.Changed(Parent)", "t.Equipped()"}));
    EXPECT_FALSE(part->boolean("Anchored", true));
    // A part, a null tool and a humanoid outside any character are each ignored, and the tool
    // already held stays in place.
    equipTool(w.game, w.humanoid, make("Part", "notATool"));
    equipTool(w.game, w.humanoid, nullptr);
    equipTool(w.game, make("Humanoid", "loose"), make("Tool", "x"));
    EXPECT_EQ(tool->parent(), w.character);
}

TEST(Tools, UnequipWithoutAPlayerDetachesTools) {
    DataModel game;
    auto character = make("Model", "npc", game.workspace);
    auto humanoid = make("Humanoid", "h", character);
    auto tool = make("Tool", "t", character);
    test::EventLog log;
    log.watch(tool);
    // No player refers to this character, so there is no Backpack to return to and the tool ends
    // without a parent. The local pointer keeps it alive for the checks.
    unequipTools(game, humanoid);
    EXPECT_EQ(log.take(), (Lines{"t.Changed(Parent)", "t.Unequipped()"}));
    EXPECT_EQ(tool->parent(), nullptr);
}

TEST(Tools, StarterToolsAreCopiedEachTime) {
    World w;
    auto pack = w.game.service("StarterPack");
    make("Tool", "sword", pack);
    make("Folder", "notATool", pack);
    giveStarterTools(w.game, w.player);
    // The gift goes into the StarterGear made by the first call, so only the second call can copy
    // it. That call adds another sword and then the gift, while the folder in the pack is skipped.
    make("Tool", "gift", w.player->findFirstChildOfClass("StarterGear"));
    giveStarterTools(w.game, w.player);

    std::vector<std::string> names;
    for (const auto& tool : playerTools(w.player)) names.push_back(tool->name());
    EXPECT_EQ(names, (Lines{"sword", "sword", "gift"}));
    std::vector<std::string> playerChildren;
    // Class names are listed to show that the second call reused both containers.
    for (const auto& child : w.player->children()) playerChildren.push_back(child->className());
    EXPECT_EQ(playerChildren, (Lines{"Backpack", "StarterGear"}));
}

TEST(Tools, PlayerToolsListsBackpackThenHeld) {
    World w;
    make("Tool", "held", w.character);
    EXPECT_EQ(playerTools(w.player).size(), 1u);
    EXPECT_TRUE(w.player->children().empty());  // no Backpack made
    make("Tool", "stored", ensureBackpack(w.player));
    auto tools = playerTools(w.player);
    ASSERT_EQ(tools.size(), 2u);
    EXPECT_EQ(tools[0]->name(), "stored");
    EXPECT_EQ(tools[1]->name(), "held");
    // The held tool is found through this reference. Once it is empty only the stored tool counts,
    // though the other is still in the character.
    w.player->set("Character", InstRef());
    EXPECT_EQ(playerTools(w.player).size(), 1u);
}

TEST(Tools, GripGeometry) {
    struct Case {
        double side, angle, x, y, z;
    };
    // Side only mirrors x, as the two rows at 90 degrees show. The tolerance is needed because the
    // sine and cosine of such angles are not exact in floating point.
    const Case cases[] = {{1, 0, 1.5, 0, 0}, {1, 90, 1.5, 1.5, -2}, {-1, 90, -1.5, 1.5, -2}, {1, 180, 1.5, 4, 0},
                          {1, -90, 1.5, 2, 2}};
    for (const auto& c : cases) {
        const Vec3 p = gripHandPoint(c.side, c.angle);
        EXPECT_NEAR(p.x, c.x, 1e-9) << c.angle;
        EXPECT_NEAR(p.y, c.y, 1e-9) << c.angle;
        EXPECT_NEAR(p.z, c.z, 1e-9) << c.angle;
    }

    auto tool = make("Tool", "t");
    // Without grip properties the pose takes side 1 and angle 90, and its offset equals the hand
    // point of the second row above.
    GripPose pose = gripPose(tool);
    EXPECT_EQ(pose.side, 1);
    EXPECT_EQ(pose.armAngle, 90);
    EXPECT_NEAR(pose.offset.y, 1.5, 1e-9);
    EXPECT_NEAR(pose.offset.z, -2, 1e-9);
    EXPECT_EQ(pose.rotation.x, 0);

    tool->set("GripHand", std::string("left"));
    // The hand name is case-sensitive: anything but the exact "Left" tested next leaves the
    // default side.
    EXPECT_EQ(gripPose(tool).side, 1);
    tool->set("GripHand", std::string("Left"));
    tool->set("GripPos", Vec3{0.5, 0, 0});
    tool->set("GripRot", Vec3{0, 45, 0});
    tool->set("GripArmAngle", 0.0);
    pose = gripPose(tool);
    EXPECT_EQ(pose.side, -1);
    // GripPos is subtracted from the hand point: -1.5 - 0.5 = -2.
    EXPECT_EQ(pose.offset.x, -2);
    EXPECT_EQ(pose.rotation.y, 45);
    tool->set("GripPos", std::string("not a vector"));
    // A GripPos of the wrong type counts as zero, leaving the bare hand point.
    EXPECT_EQ(gripPose(tool).offset.x, -1.5);
}

}  // namespace
}  // namespace zan

#pragma once
// The characters of the test game server's players: six body parts under the
// player's name, walked by the client's "input" messages at 16 studs a second,
// jumping with gravity and standing on the ground (y = 0, the top of the demo's
// baseplate), holding the tool the "tool" messages pick. Every character is
// alive at full health (its head's "hp" is 1).
//
// The scenario's "character" object:
//   "spawn"   [x, z] where the first player stands; later players stand 4 studs
//             further along x each (default [0, 0])
//   "tools"   the tool bar: [{"n": name, "c": [r, g, b]}, ...] (default none)
//   "shirt", "pants", "tshirt"  clothing item ids the characters wear (default 0)
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

namespace gameserver {

class Characters {
public:
    using Vec = std::array<double, 3>;

    static constexpr double walkSpeed = 16;   // studs a second
    static constexpr double jumpSpeed = 50;   // studs a second upwards at the jump
    static constexpr double gravity = 196.2;  // studs a second squared
    static constexpr double standHeight = 3;  // torso centre above the ground
    // Walking stops when the client's input has not come for this long.
    static constexpr double inputLifetime = 0.5;

    // Throws std::runtime_error for a "character" object that does not fit.
    explicit Characters(const zan::Json& config);

    // Handles what a client sent: "join" (with the player name the scenario
    // gave it) makes its character, "input" steers it, "tool" and "drop" pick
    // and put away its tool. True when the client's tool bar changed, so that
    // toolsMessage() goes to it.
    bool received(int peer, const std::string& playerName, const zan::Json& message);
    void left(int peer);
    // Moves every character on by dt seconds.
    void step(double dt);

    // The "tools" message for the peer's tool bar (empty list before its join).
    zan::Json toolsMessage(int peer) const;
    // Every character's parts as snapshot part records, in peer order.
    zan::Json::Array parts() const;
    // Where the peer's character stands (its torso centre), if it has one.
    std::optional<Vec> root(int peer) const;

private:
    struct Tool {
        std::string name;
        zan::Json colour;
    };
    struct Character {
        std::string name;
        int number = 0;  // part ids are counted from it
        Vec root{};
        double fall = 0;  // vertical speed, up positive
        bool onGround = true;
        double yaw = 0;
        double walkX = 0, walkZ = 0;
        bool jump = false;
        double sinceInput = 0;
        int equipped = -1;  // tool slot, -1 for none
    };

    void addParts(const Character& character, zan::Json::Array& parts) const;

    Vec spawn_{0, standHeight, 0};
    std::vector<Tool> tools_;
    int shirt_ = 0, pants_ = 0, tshirt_ = 0;
    std::map<int, Character> characters_;
    int joined_ = 0;
};

}  // namespace gameserver

/*
 * Keeps one simulated body for each joined peer and turns it into part records for snapshots.
 * Messages only store intent (walk direction, a pending jump, the tool slot), and step() later
 * turns that into movement, so how often a client sends does not change its speed. The peer id is
 * the key throughout, and a peer without a character is ignored until its "join". Part ids and
 * starting places come from a join counter that does not go down when somebody leaves.
 */
#include "tools/characters.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace gameserver {

namespace {

// Characters stay on the demo's 128 x 128 baseplate.
constexpr double kEdge = 62;
// Each character's parts take ten ids from here on.
constexpr int kFirstPartId = 1000;
// The character numbered 2 owns ids 1020 to 1029. Six body parts and a held tool use seven of the
// ten, so an eleventh part would run into the next character's ids.
constexpr int kIdsPerCharacter = 10;

const zan::Json kSkin(zan::Json::Array{1.0, 0.8, 0.6});
const zan::Json kBody(zan::Json::Array{0.2, 0.4, 0.8});
const zan::Json kLegs(zan::Json::Array{0.2, 0.2, 0.3});

// The server's main function catches this while loading and exits with code 2, before it opens the
// port.
[[noreturn]] void fail(const std::string& reason) {
    throw std::runtime_error("scenario: \"character\": " + reason);
}

// A missing item gives 0, which addParts() takes as not worn. The upper limit of 2e9 keeps the
// cast to int in range, and NaN fails the comparison with its own floor.
int itemId(const zan::Json& config, const std::string& name) {
    const zan::Json& value = config.at(name);
    if (value.isNull()) return 0;
    if (!value.isNumber() || value.num() < 0 || value.num() > 2e9 || value.num() != std::floor(value.num()))
        fail("\"" + name + "\" must be a catalog item id");
    return static_cast<int>(value.num());
}

zan::Json vec(const Characters::Vec& v) {
    return zan::Json::Array{v[0], v[1], v[2]};
}

// A finite number from the message, limited to -1..1.
double axis(const zan::Json& value) {
    // std::clamp would let NaN through, and a NaN written into the position would stay there, so
    // such values become 0.
    const double n = value.num();
    return std::isfinite(n) ? std::clamp(n, -1.0, 1.0) : 0.0;
}

}  // namespace

Characters::Characters(const zan::Json& config) {
    const zan::Json& spawn = config.at("spawn");
    if (!spawn.isNull()) {
        if (spawn.array().size() != 2 || !spawn.array()[0].isNumber() || !spawn.array()[1].isNumber())
            fail("\"spawn\" must be [x, z]");
        // The two numbers are x and z; the height between them is fixed so that the feet rest on
        // the ground.
        spawn_ = {spawn.array()[0].num(), standHeight, spawn.array()[1].num()};
    }
    for (const zan::Json& tool : config.at("tools").array()) {
        if (tool.at("n").str().empty()) fail("every tool needs a name \"n\"");
        tools_.push_back({tool.at("n").str(), tool.at("c")});
    }
    shirt_ = itemId(config, "shirt");
    pants_ = itemId(config, "pants");
    tshirt_ = itemId(config, "tshirt");
}

bool Characters::received(int peer, const std::string& playerName, const zan::Json& message) {
    const std::string type = message.at("t").str();
    if (type == "join") {
        // A repeated join changes nothing, so a client cannot return to its spawn or take new part
        // ids that way.
        if (characters_.contains(peer)) return false;
        Character character;
        character.name = playerName;
        character.number = joined_;
        // With the default spawn the third player has number 2 and starts at x = 8.
        character.root = {spawn_[0] + 4.0 * joined_, standHeight, spawn_[2]};
        ++joined_;
        characters_.emplace(peer, character);
        return true;
    }
    const auto found = characters_.find(peer);
    if (found == characters_.end()) return false;
    Character& character = found->second;
    if (type == "input") {
        character.walkX = axis(message.at("x"));
        character.walkZ = axis(message.at("z"));
        // The jump is held until the next step(), so a later input without it, arriving before
        // that step, does not cancel it.
        character.jump = character.jump || message.at("jump").boolean();
        character.sinceInput = 0;
        return false;
    }
    if (type == "tool") {
        const double slot = message.at("slot").num(-1);
        // Written as a negated range so that NaN is refused too. The check comes before the cast,
        // which cuts a slot of 1.7 down to 1.
        if (!(slot >= 0 && slot < static_cast<double>(tools_.size()))) return false;
        const int chosen = static_cast<int>(slot);
        // Picking the tool already in hand puts it away.
        character.equipped = character.equipped == chosen ? -1 : chosen;
        return true;
    }
    if (type == "drop") {
        if (character.equipped < 0) return false;
        character.equipped = -1;
        return true;
    }
    return false;
}

void Characters::left(int peer) {
    characters_.erase(peer);
}

void Characters::step(double dt) {
    for (auto& [peer, c] : characters_) {
        c.sinceInput += dt;
        double x = c.walkX, z = c.walkZ;
        // Only the walking stops: a fall under way continues and the yaw stays as it was.
        if (c.sinceInput > inputLifetime) x = z = 0;
        // A diagonal is no faster than a straight walk.
        const double length = std::hypot(x, z);
        // Input (1, 1) has length 1.41 and becomes about (0.71, 0.71). Shorter input is left
        // alone, so 0.5 on one axis walks at 8 studs a second.
        if (length > 1) x /= length, z /= length;
        // Without this threshold a standing character would have its yaw reset by a zero
        // direction.
        if (length > 0.01) {
            c.root[0] = std::clamp(c.root[0] + x * walkSpeed * dt, -kEdge, kEdge);
            c.root[2] = std::clamp(c.root[2] + z * walkSpeed * dt, -kEdge, kEdge);
            // The character faces where it walks; its front is -z at yaw 0.
            c.yaw = std::atan2(-x, -z);
        }
        if (c.jump && c.onGround) {
            c.fall = jumpSpeed;
            c.onGround = false;
        }
        // Cleared even in the air, so a jump asked for during a fall is dropped and does not fire
        // on landing.
        c.jump = false;
        if (!c.onGround) {
            // The exact fall over dt, so that a late step does not cut the jump short.
            c.root[1] += c.fall * dt - 0.5 * gravity * dt * dt;
            // The speed must change after the height, which uses the speed from the start of the
            // step. A first step of 0.1 s raises the root by 5 - 0.981 = 4.019 studs and leaves a
            // speed of 30.38.
            c.fall -= gravity * dt;
            if (c.root[1] <= standHeight) {
                c.root[1] = standHeight;
                c.fall = 0;
                c.onGround = true;
            }
        }
    }
}

zan::Json Characters::toolsMessage(int peer) const {
    const auto found = characters_.find(peer);
    zan::Json::Array list;
    if (found != characters_.end())
        for (std::size_t i = 0; i < tools_.size(); ++i)
            list.push_back(zan::Json::Object{{"n", tools_[i].name},
                                             {"e", static_cast<int>(i) == found->second.equipped}});
    return zan::Json::Object{{"t", "tools"}, {"list", std::move(list)}};
}

// Offsets are added along the world axes without turning them. Each part carries the yaw in "r"
// and the root in "o" beside its unturned position.
void Characters::addParts(const Character& c, zan::Json::Array& parts) const {
    const Vec& o = c.root;
    int id = kFirstPartId + kIdsPerCharacter * c.number;
    // Ids are handed out in call order, so the order of the calls below fixes which id each part
    // has from one snapshot to the next. The tool comes last and leaves the body's ids unchanged
    // when it appears or goes.
    const auto add = [&](const std::string& name, Vec offset, Vec size, const zan::Json& colour) {
        zan::Json::Object part{{"id", id++}, {"n", name}, {"m", c.name},
                               {"p", vec({o[0] + offset[0], o[1] + offset[1], o[2] + offset[2]})},
                               {"s", vec(size)}, {"c", colour}, {"r", c.yaw}, {"o", vec(o)}};
        if (shirt_) part["sh"] = shirt_;
        if (pants_) part["pa"] = pants_;
        if (tshirt_) part["ts"] = tshirt_;
        return part;
    };
    zan::Json::Object head = add("Head", {0, 1.5, 0}, {2, 1, 1}, kSkin);
    head["f"] = "smile";
    // A living character's health, full: the client anchors its chat bubbles
    // on a living head only.
    head["hp"] = 1.0;
    parts.push_back(std::move(head));
    parts.push_back(add("Torso", {0, 0, 0}, {2, 2, 1}, kBody));
    parts.push_back(add("Left Arm", {-1.5, 0, 0}, {1, 2, 1}, kSkin));
    zan::Json::Object rightArm = add("Right Arm", {1.5, 0, 0}, {1, 2, 1}, kSkin);
    // A held tool raises the arm straight forward.
    if (c.equipped >= 0) rightArm["ar"] = 90;
    parts.push_back(std::move(rightArm));
    // The legs' centres are 2 below the root and reach 1 further down, which is why a root height
    // of 3 puts the feet at y = 0.
    parts.push_back(add("Left Leg", {-0.5, -2, 0}, {1, 2, 1}, kLegs));
    parts.push_back(add("Right Leg", {0.5, -2, 0}, {1, 2, 1}, kLegs));
    if (c.equipped >= 0) {
        // Upright in the raised hand, which is 2 studs in front of the shoulder.
        const Tool& tool = tools_[static_cast<std::size_t>(c.equipped)];
        zan::Json::Object held = add(tool.name, {1.5, 1.5, -2}, {0.4, 3, 0.4}, tool.colour);
        // add() gives clothing to whatever it builds, so it is taken off the tool again.
        held.erase("sh");
        held.erase("pa");
        held.erase("ts");
        parts.push_back(std::move(held));
    }
}

zan::Json::Array Characters::parts() const {
    zan::Json::Array parts;
    for (const auto& [peer, character] : characters_) addParts(character, parts);
    return parts;
}

std::optional<Characters::Vec> Characters::root(int peer) const {
    const auto found = characters_.find(peer);
    if (found == characters_.end()) return std::nullopt;
    return found->second.root;
}

}  // namespace gameserver

#include "script/instance_members.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "core/tools.h"
#include "script/boxes.h"
#include "script/host_record.h"
#include "script/json_bridge.h"
#include "script/outside_memory.h"
#include "script/tweens.h"
#include "script/userdata_tags.h"
#include "script/value_types.h"

namespace zan {

namespace {

// Raises the gate's text unless the instance's class is exactly className.
void requireClass(lua_State* L, const Instance& instance, std::string_view className, const char* message) {
    if (instance.className() != className) luaL_errorL(L, "%s", message);
}

void requireIsA(lua_State* L, const Instance& instance, const char* baseName, const char* message) {
    if (!Instance::classIsA(instance.className(), baseName)) luaL_errorL(L, "%s", message);
}

void pushInstances(lua_State* L, const std::vector<std::shared_ptr<Instance>>& instances) {
    lua_createtable(L, static_cast<int>(instances.size()), 0);
    int index = 0;
    for (const auto& instance : instances) {
        pushInstance(L, instance);
        lua_rawseti(L, -2, ++index);
    }
}

std::vector<std::shared_ptr<Instance>> childrenOf(const Instance& instance) {
    const auto children = instance.children();
    return {children.begin(), children.end()};
}

// Which instances offer an event: all, those of exactly one class, or
// those of a class and of the classes deriving from it.
enum class Gate : std::uint8_t { any, exactly, kindOf };

struct EventRow {
    const char* name;
    Gate gate;
    const char* className;  // the gate's class; null for any
    Signal Instance::*member;
};

// The events in the order they are looked for. TouchEnded and Died stand for
// one member, and Activated of a Tool and of a GuiButton is one member.
constexpr EventRow kEventTable[] = {
    {"ChildAdded", Gate::any, nullptr, &Instance::ChildAdded},
    {"ChildRemoved", Gate::any, nullptr, &Instance::ChildRemoved},
    {"Changed", Gate::any, nullptr, &Instance::Changed},
    {"Destroying", Gate::any, nullptr, &Instance::Destroying},
    {"Touched", Gate::any, nullptr, &Instance::Touched},
    {"TouchEnded", Gate::any, nullptr, &Instance::TouchEnded},
    {"Equipped", Gate::exactly, "Tool", &Instance::Equipped},
    {"Unequipped", Gate::exactly, "Tool", &Instance::Unequipped},
    {"Activated", Gate::exactly, "Tool", &Instance::Activated},
    {"Deactivated", Gate::exactly, "Tool", &Instance::Deactivated},
    {"HealthChanged", Gate::exactly, "Humanoid", &Instance::HealthChanged},
    {"CharacterAdded", Gate::exactly, "Player", &Instance::CharacterAdded},
    {"MouseButton1Click", Gate::kindOf, "GuiObject", &Instance::MouseButton1Click},
    {"MouseButton1Down", Gate::kindOf, "GuiObject", &Instance::MouseButton1Down},
    {"MouseButton1Up", Gate::kindOf, "GuiObject", &Instance::MouseButton1Up},
    {"MouseButton2Click", Gate::kindOf, "GuiObject", &Instance::MouseButton2Click},
    {"MouseEnter", Gate::kindOf, "GuiObject", &Instance::MouseEnter},
    {"MouseLeave", Gate::kindOf, "GuiObject", &Instance::MouseLeave},
    {"MouseMoved", Gate::kindOf, "GuiObject", &Instance::MouseMoved},
    {"Activated", Gate::kindOf, "GuiButton", &Instance::Activated},
    {"Focused", Gate::exactly, "TextBox", &Instance::Focused},
    {"FocusLost", Gate::exactly, "TextBox", &Instance::FocusLost},
    {"Event", Gate::exactly, "BindableEvent", &Instance::Event},
    {"OnServerEvent", Gate::kindOf, "BaseRemoteEvent", &Instance::OnServerEvent},
    {"OnClientEvent", Gate::kindOf, "BaseRemoteEvent", &Instance::OnClientEvent},
    {"InputBegan", Gate::exactly, "UserInputService", &Instance::InputBegan},
    {"InputEnded", Gate::exactly, "UserInputService", &Instance::InputEnded},
    {"Completed", Gate::exactly, "Tween", &Instance::Completed},
    {"AttributeChanged", Gate::any, nullptr, &Instance::AttributeChanged},
    {"Died", Gate::exactly, "Humanoid", &Instance::TouchEnded},
};

// One row of the event table with its class resolved.
struct EventGate {
    Gate gate;
    const ClassInfo* cls;
    Signal Instance::*member;

    bool admits(const Instance& instance) const {
        switch (gate) {
            case Gate::any: return true;
            case Gate::exactly: return instance.classInfo() == cls;
            case Gate::kindOf: return instance.isA(*cls);
        }
        return false;
    }
};

// What a member name stands for whatever the instance: the three built-in
// members, a method, or an event with its gates in table order.
enum class MemberKind : std::uint8_t { name, className, parent, method, event };

struct MemberName {
    MemberKind kind;
    std::string text;
    lua_CFunction method = nullptr;
    std::vector<EventGate> gates;
};

// The member names; a Luau string's atom is its index here, so each string
// is resolved once, when it is first used as a key.
struct MemberNames {
    std::vector<MemberName> names;
    std::unordered_map<std::string_view, std::int16_t> atoms;

    MemberNames() {
        names.push_back({MemberKind::name, "Name", nullptr, {}});
        names.push_back({MemberKind::className, "ClassName", nullptr, {}});
        names.push_back({MemberKind::parent, "Parent", nullptr, {}});
        for (const auto& [text, method] : methods()) names.push_back({MemberKind::method, text, method, {}});
        std::unordered_map<std::string_view, std::size_t> events;
        for (const EventRow& row : kEventTable) {
            const auto [at, added] = events.emplace(row.name, names.size());
            if (added) names.push_back({MemberKind::event, row.name, nullptr, {}});
            names[at->second].gates.push_back({row.gate, row.className ? findClass(row.className) : nullptr, row.member});
        }
        // The vector is complete: the views below stay valid.
        for (std::size_t i = 0; i < names.size(); ++i) atoms.emplace(names[i].text, static_cast<std::int16_t>(i));
    }
};

const MemberNames& memberNames() {
    static const MemberNames table;
    return table;
}

// The member that the key at index names, or null for any other key (a
// property's or a child's name). The key is read as text, cut at its first
// zero byte; a key that is neither a string nor a number raises Luau's type
// error. text receives the key's text.
const MemberName* memberNamed(lua_State* L, int index, const char** text) {
    int atom = -1;
    *text = lua_tostringatom(L, index, &atom);
    if (!*text) {
        luaL_checkstring(L, index);  // turns a number key into its text in place
        *text = lua_tostringatom(L, index, &atom);
    }
    const auto& names = memberNames().names;
    return atom >= 0 && static_cast<std::size_t>(atom) < names.size() ? &names[static_cast<std::size_t>(atom)]
                                                                        : nullptr;
}

// The event the member name stands for where the instance's class passes
// one of its gates, else null.
Signal* eventOf(Instance& instance, const MemberName& member) {
    for (const EventGate& gate : member.gates)
        if (gate.admits(instance)) return &(instance.*gate.member);
    return nullptr;
}

// Whether storing the value at index under key can change the memory the
// instance takes, and so its count in the budget: a new key, or text stored
// or replaced.
bool changesSize(lua_State* L, const std::map<std::string, Value>& values, const std::string& key, int index) {
    const auto found = values.find(key);
    return found == values.end() || std::holds_alternative<std::string>(found->second) ||
           lua_type(L, index) == LUA_TSTRING;
}

int iDestroy(lua_State* L) {
    checkInstance(L, 1)->destroy();
    return 0;
}

int iClone(lua_State* L) {
    const auto original = checkInstance(L, 1);
    // The copies take what the originals take: room for them comes first.
    std::size_t bytes = footprint(L, *original);
    for (const auto& descendant : original->descendants()) bytes += footprint(L, *descendant);
    requireRoom(L, bytes);
    const auto copy = original->clone();
    std::vector<std::shared_ptr<Instance>> copies{copy};
    for (auto& descendant : copy->descendants()) copies.push_back(std::move(descendant));
    for (const auto& instance : copies) remeasure(L, instance);
    pushInstance(L, copy);
    return 1;
}

int iFindFirstChild(lua_State* L) {
    const auto instance = checkInstance(L, 1);
    const HeldBytes copy(L, textBytes(L, 2));
    const std::string name = luaL_checkstring(L, 2);
    pushInstance(L, instance->findFirstChild(name, lua_toboolean(L, 3) != 0));
    return 1;
}

int iWaitForChild(lua_State* L) {
    const auto instance = checkInstance(L, 1);
    const HeldBytes copy(L, textBytes(L, 2));
    pushInstance(L, instance->findFirstChild(luaL_checkstring(L, 2), false));
    return 1;
}

int iFindFirstChildOfClass(lua_State* L) {
    const auto instance = checkInstance(L, 1);
    const HeldBytes copy(L, textBytes(L, 2));
    pushInstance(L, instance->findFirstChildOfClass(luaL_checkstring(L, 2)));
    return 1;
}

int iGetChildren(lua_State* L) {
    pushInstances(L, childrenOf(*checkInstance(L, 1)));
    return 1;
}

int iGetDescendants(lua_State* L) {
    pushInstances(L, checkInstance(L, 1)->descendants());
    return 1;
}

int iIsA(lua_State* L) {
    const auto instance = checkInstance(L, 1);
    const HeldBytes copy(L, textBytes(L, 2));
    lua_pushboolean(L, Instance::classIsA(instance->className(), luaL_checkstring(L, 2)));
    return 1;
}

int iIsDescendantOf(lua_State* L) {
    const auto instance = checkInstance(L, 1);
    lua_pushboolean(L, instance->isDescendantOf(checkInstance(L, 2)));
    return 1;
}

int iSetAttribute(lua_State* L) {
    const auto instance = checkInstance(L, 1);
    const HeldBytes copy(L, textBytes(L, 2));
    const std::string name = luaL_checkstring(L, 2);
    const bool resizes = changesSize(L, instance->attributes(), name, 3);
    std::size_t before = 0;
    if (resizes) {
        requireRoom(L, name.size() + textBytes(L, 3));
        before = entryBytes(instance->attributes(), name);
    }
    instance->setAttribute(name, toValue(L, 3));
    if (resizes) recount(L, instance, before, entryBytes(instance->attributes(), name));
    return 0;
}

int iGetAttribute(lua_State* L) {
    const auto instance = checkInstance(L, 1);
    const auto& attributes = instance->attributes();
    const HeldBytes copy(L, textBytes(L, 2));
    const auto found = attributes.find(luaL_checkstring(L, 2));
    if (found == attributes.end()) {
        lua_pushnil(L);
    } else {
        pushValue(L, found->second);
    }
    return 1;
}

int iTakeDamage(lua_State* L) {
    const auto humanoid = checkInstance(L, 1);
    requireClass(L, *humanoid, "Humanoid", "TakeDamage is only valid on Humanoid");
    const double amount = luaL_checknumber(L, 2);
    const double health = humanoid->number("Health", 0);
    if (amount > 0 && health > 0) humanoid->set("Health", health - amount);
    return 0;
}

int iMoveTo(lua_State* L) {
    const auto humanoid = checkInstance(L, 1);
    requireClass(L, *humanoid, "Humanoid", "MoveTo is only valid on Humanoid");
    const Value position = toValue(L, 2);
    if (!std::holds_alternative<Vec3>(position)) luaL_errorL(L, "MoveTo expects a Vector3");
    humanoid->set("MoveTarget", position);
    humanoid->set("Moving", true);
    return 0;
}

int iGetPlayers(lua_State* L) {
    std::vector<std::shared_ptr<Instance>> players;
    for (auto& child : childrenOf(*checkInstance(L, 1))) {
        if (child->className() == "Player") players.push_back(std::move(child));
    }
    pushInstances(L, players);
    return 1;
}

int iEquipTool(lua_State* L) {
    const auto humanoid = checkInstance(L, 1);
    requireClass(L, *humanoid, "Humanoid", "EquipTool is only valid on Humanoid");
    equipTool(*hostOf(L).model, humanoid, checkInstance(L, 2));
    return 0;
}

int iUnequipTools(lua_State* L) {
    const auto humanoid = checkInstance(L, 1);
    requireClass(L, *humanoid, "Humanoid", "UnequipTools is only valid on Humanoid");
    unequipTools(*hostOf(L).model, humanoid);
    return 0;
}

int iActivate(lua_State* L) {
    const auto tool = checkInstance(L, 1);
    requireClass(L, *tool, "Tool", "Activate is only valid on Tool");
    activateTool(tool, true);
    activateTool(tool, false);
    return 0;
}

int iGetPlayerFromCharacter(lua_State* L) {
    checkInstance(L, 1);
    if (lua_isnoneornil(L, 2)) {
        lua_pushnil(L);
        return 1;
    }
    pushInstance(L, playerOfCharacter(*hostOf(L).model, checkInstance(L, 2)));
    return 1;
}

int iKick(lua_State* L) {
    const auto player = checkInstance(L, 1);
    const std::string message = luaL_optstring(L, 2, "Disconnected");
    const auto& kick = hostOf(L).services.kick;
    if (kick) kick(player, message);
    return 0;
}

const Vec3& checkVector3(lua_State* L, int index) {
    const auto* vector = static_cast<const Vec3*>(lua_touserdatatagged(L, index, kVector3Tag));
    if (!vector) luaL_typeerrorL(L, index, "Vector3");
    return *vector;
}

int iRaycast(lua_State* L) {
    checkInstance(L, 1);
    const Vec3 origin = checkVector3(L, 2);
    const Vec3 direction = checkVector3(L, 3);
    const auto& raycast = hostOf(L).services.raycast;
    if (!raycast) {
        lua_pushnil(L);
        return 1;
    }
    double distance = 0;
    const auto hit = raycast(origin, direction, &distance);
    if (!hit) {
        lua_pushnil(L);
        return 1;
    }
    const double length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    const Vec3 unit = length > 1e-12 ? Vec3{direction.x / length, direction.y / length, direction.z / length} : Vec3{};
    lua_createtable(L, 0, 3);
    pushInstance(L, hit);
    lua_setfield(L, -2, "Instance");
    pushVec(L, {origin.x + unit.x * distance, origin.y + unit.y * distance, origin.z + unit.z * distance});
    lua_setfield(L, -2, "Position");
    lua_pushnumber(L, distance);
    lua_setfield(L, -2, "Distance");
    return 1;
}

int iGetPropertyChangedSignal(lua_State* L) {
    const auto instance = checkInstance(L, 1);
    pushFilteredSignal(L, &instance->Changed, instance, luaL_checkstring(L, 2));
    return 1;
}

// About the bytes the arguments from `first` take once copied into values.
std::size_t argumentBytes(lua_State* L, int first) {
    std::size_t bytes = 0;
    for (int i = first; i <= lua_gettop(L); ++i) bytes += sizeof(Value) + textBytes(L, i);
    return bytes;
}

int iFire(lua_State* L) {
    const auto event = checkInstance(L, 1);
    requireClass(L, *event, "BindableEvent", "Fire is only valid on BindableEvent");
    // The copies count while the listeners run.
    const HeldBytes copies(L, argumentBytes(L, 2));
    event->Event.fire(remoteArgs(L, 2));
    return 0;
}

// Hands the arguments from `first` on to the remote hook; what it refuses
// becomes the script's error.
void fireRemote(lua_State* L, const std::shared_ptr<Instance>& event, const std::shared_ptr<Instance>& player,
                int first) {
    // The values, and the message the hook makes of them: its JSON and its text.
    const HeldBytes copies(L, 3 * argumentBytes(L, first));
    const std::string refused = hostOf(L).services.remote(event, player, remoteArgs(L, first));
    if (!refused.empty()) luaL_errorL(L, "%s", refused.c_str());
}

int iFireServer(lua_State* L) {
    const auto event = checkInstance(L, 1);
    requireIsA(L, *event, "BaseRemoteEvent", "FireServer is only valid on remote events");
    const ScriptHost::Impl& host = hostOf(L);
    if (host.services.remote && !host.services.isServer) fireRemote(L, event, nullptr, 2);
    return 0;
}

int iFireClient(lua_State* L) {
    const auto event = checkInstance(L, 1);
    requireIsA(L, *event, "BaseRemoteEvent", "FireClient is only valid on remote events");
    const auto player = checkInstance(L, 2);
    const ScriptHost::Impl& host = hostOf(L);
    if (host.services.remote && host.services.isServer) fireRemote(L, event, player, 3);
    return 0;
}

int iFireAllClients(lua_State* L) {
    const auto event = checkInstance(L, 1);
    requireIsA(L, *event, "BaseRemoteEvent", "FireAllClients is only valid on remote events");
    const ScriptHost::Impl& host = hostOf(L);
    if (host.services.remote && host.services.isServer) fireRemote(L, event, nullptr, 2);
    return 0;
}

int iGetMouseLocation(lua_State* L) {
    pushVec2(L, checkInstance(L, 1)->vec2("MouseLocation", {}));
    return 1;
}

int iIsKeyDown(lua_State* L) {
    const auto instance = checkInstance(L, 1);
    const HeldBytes copy(L, textBytes(L, 2));
    lua_pushboolean(L, instance->boolean(std::string("Key_") + luaL_checkstring(L, 2), false));
    return 1;
}

int iGetJoinData(lua_State* L) {
    const auto player = checkInstance(L, 1);
    const ScriptHost::Impl& host = hostOf(L);
    if (!Instance::classIsA(player->className(), "Player") || !host.services.isServer)
        luaL_errorL(L, "GetJoinData requires a player on the server");
    if (!host.services.joinData) {
        lua_newtable(L);
        return 1;
    }
    pushJson(L, host.services.joinData(player));
    return 1;
}

}  // namespace

const std::map<std::string, lua_CFunction>& methods() {
    static const std::map<std::string, lua_CFunction> table = {
        {"Destroy", iDestroy},
        {"Remove", iDestroy},
        {"Clone", iClone},
        {"FindFirstChild", iFindFirstChild},
        {"WaitForChild", iWaitForChild},
        {"FindFirstChildOfClass", iFindFirstChildOfClass},
        {"GetChildren", iGetChildren},
        {"GetDescendants", iGetDescendants},
        {"IsA", iIsA},
        {"IsDescendantOf", iIsDescendantOf},
        {"SetAttribute", iSetAttribute},
        {"GetAttribute", iGetAttribute},
        {"TakeDamage", iTakeDamage},
        {"MoveTo", iMoveTo},
        {"GetPlayers", iGetPlayers},
        {"EquipTool", iEquipTool},
        {"UnequipTools", iUnequipTools},
        {"Activate", iActivate},
        {"GetPlayerFromCharacter", iGetPlayerFromCharacter},
        {"Kick", iKick},
        {"Raycast", iRaycast},
        {"GetPropertyChangedSignal", iGetPropertyChangedSignal},
        {"Fire", iFire},
        {"FireServer", iFireServer},
        {"FireClient", iFireClient},
        {"FireAllClients", iFireAllClients},
        {"Create", iTweenCreate},
        {"Play", iTweenPlay},
        {"Cancel", iTweenCancel},
        {"Pause", iTweenPause},
        {"Resume", iTweenResume},
        {"GetMouseLocation", iGetMouseLocation},
        {"IsKeyDown", iIsKeyDown},
        {"GetJoinData", iGetJoinData},
    };
    return table;
}

std::vector<Value> remoteArgs(lua_State* L, int first) {
    std::vector<Value> args;
    for (int i = first; i <= lua_gettop(L); ++i) args.push_back(toValue(L, i));
    return args;
}

std::int16_t memberAtom(lua_State*, const char* text, std::size_t length) {
    const auto& atoms = memberNames().atoms;
    const auto found = atoms.find(std::string_view(text, strnlen(text, length)));
    return found == atoms.end() ? std::int16_t{-1} : found->second;
}

int instIndex(lua_State* L) {
    const auto instance = checkInstance(L, 1);
    const char* text = nullptr;
    const MemberName* member = memberNamed(L, 2, &text);
    if (member) {
        switch (member->kind) {
            case MemberKind::name:
                lua_pushlstring(L, instance->name().data(), instance->name().size());
                return 1;
            case MemberKind::className:
                lua_pushlstring(L, instance->className().data(), instance->className().size());
                return 1;
            case MemberKind::parent:
                pushInstance(L, instance->parent());
                return 1;
            case MemberKind::method:
                lua_pushcfunction(L, member->method, member->text.c_str());
                return 1;
            case MemberKind::event:
                if (Signal* event = eventOf(*instance, *member)) {
                    newUd(L, event, instance);
                    return 1;
                }
                break;  // a gate that fails leaves the name to properties and children
        }
    }
    const std::string key = text;
    if (const auto property = instance->properties().find(key); property != instance->properties().end()) {
        pushValue(L, property->second);
    } else if (auto child = instance->findFirstChild(key, false)) {
        pushInstance(L, child);
    } else if (key == "LocalPlayer" && instance->className() == "Players") {
        lua_pushnil(L);
    } else {
        luaL_errorL(L, "%s is not a valid member of %s \"%s\"", key.c_str(), instance->className().c_str(),
                    instance->name().c_str());
    }
    return 1;
}

int instNewIndex(lua_State* L) {
    const auto instance = checkInstance(L, 1);
    const char* text = nullptr;
    const MemberName* member = memberNamed(L, 2, &text);
    const MemberKind kind = member ? member->kind : MemberKind::event;
    if (kind == MemberKind::name) {
        const HeldBytes copy(L, textBytes(L, 3));
        const std::string name = luaL_checkstring(L, 3);
        requireRoom(L, name.size());
        const std::size_t before = instance->name().size();
        instance->setName(name);
        recount(L, instance, before, instance->name().size());
    } else if (kind == MemberKind::parent) {
        instance->setParent(lua_isnil(L, 3) ? nullptr : checkInstance(L, 3));
    } else if (kind == MemberKind::className) {
        luaL_errorL(L, "ClassName is read-only");
    } else {
        const HeldBytes copy(L, textBytes(L, 2));
        const std::string key = text;
        const bool resizes = changesSize(L, instance->properties(), key, 3);
        std::size_t before = 0;
        if (resizes) {
            requireRoom(L, key.size() + textBytes(L, 3));
            before = entryBytes(instance->properties(), key);
        }
        Value value = toValue(L, 3);
        if (std::holds_alternative<std::monostate>(value) && !lua_isnil(L, 3))
            luaL_errorL(L, "cannot assign this value type to %s", key.c_str());
        instance->set(key, std::move(value));
        if (resizes) recount(L, instance, before, entryBytes(instance->properties(), key));
    }
    return 0;
}

int instToString(lua_State* L) {
    const auto instance = checkInstance(L, 1);
    lua_pushlstring(L, instance->name().data(), instance->name().size());
    return 1;
}

int instEq(lua_State* L) {
    const InstBox* a = instanceBox(L, 1);
    const InstBox* b = instanceBox(L, 2);
    lua_pushboolean(L, a && b && a->instance == b->instance);
    return 1;
}

int instNew(lua_State* L) {
    const HeldBytes copy(L, textBytes(L, 1));
    const std::string className = luaL_checkstring(L, 1);
    std::shared_ptr<Instance> parent;
    if (!lua_isnoneornil(L, 2)) parent = checkInstance(L, 2);
    auto instance = Instance::create(className, "");
    if (!instance) luaL_errorL(L, "Unable to create an Instance of type \"%s\"", className.c_str());
    requireRoom(L, footprint(L, *instance));
    remeasure(L, instance);
    if (parent) instance->setParent(parent);
    pushInstance(L, instance);
    return 1;
}

}  // namespace zan

/*
 * Implements the Luau methods scripts call on instances, driven by one table that pairs each name
 * with a class gate and a native body. A call enters through callMethod, which checks argument 1,
 * applies the row's gate and hands the instance to the body, so bodies read script arguments from
 * index 2 on. Bodies either act on the instance itself or go through the host record that hostOf
 * finds for the state: its model, and its optional service hooks. Where a body copies script text
 * or grows an instance, it accounts for the memory with the budget before making the copy.
 * methods() turns the table into the name-to-function map used outside.
 */
#include "script/instance_methods.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <variant>

#include "core/tools.h"
#include "script/boxes.h"
#include "script/host_record.h"
#include "script/json_bridge.h"
#include "script/member_gate.h"
#include "script/outside_memory.h"
#include "script/tweens.h"
#include "script/userdata_tags.h"
#include "script/value_types.h"

namespace zan {

namespace {

using InstancePtr = std::shared_ptr<Instance>;

// Leaves one new array table on the stack, in the order of the vector. The index is raised before
// each store, so the first instance lands at 1 as Luau arrays expect; an empty vector gives an
// empty table, not nil.
void pushInstances(lua_State* L, const std::vector<InstancePtr>& instances) {
    lua_createtable(L, static_cast<int>(instances.size()), 0);
    int index = 0;
    for (const auto& instance : instances) {
        pushInstance(L, instance);
        lua_rawseti(L, -2, ++index);
    }
}

// The result is a separate vector of owning pointers, so a caller can move entries out of it, as
// iGetPlayers does, without touching the instance's own child list.
std::vector<InstancePtr> childrenOf(const Instance& instance) {
    const auto children = instance.children();
    return {children.begin(), children.end()};
}

// The bodies below run once their row's gate has admitted the instance the
// method is called on (argument 1), which they receive as self.

int iDestroy(lua_State*, const InstancePtr& self) {
    self->destroy();
    return 0;
}

int iClone(lua_State* L, const InstancePtr& self) {
    // The copies take what the originals take: room for them comes first.
    std::size_t bytes = footprint(*self);
    // The whole subtree is added up, since clone() copies the descendants too, and the request is
    // made as one sum: a clone that does not fit fails before any copy exists.
    for (const auto& descendant : self->descendants()) bytes += footprint(*descendant);
    requireRoom(L, bytes);
    const auto copy = self->clone();
    // The root is listed by hand because descendants() is asked of it and then appended; each
    // copy, root included, needs its own remeasure, or its memory would go uncounted.
    std::vector<InstancePtr> copies{copy};
    for (auto& descendant : copy->descendants()) copies.push_back(std::move(descendant));
    for (const auto& instance : copies) remeasure(L, instance);
    pushInstance(L, copy);
    return 1;
}

int iFindFirstChild(lua_State* L, const InstancePtr& self) {
    // Counts the text in the budget before the std::string below duplicates it, so the order of
    // these two lines matters. The charge belongs to this scope and lasts through the search.
    const HeldBytes copy(L, textBytes(L, 2));
    const std::string name = luaL_checkstring(L, 2);
    // An omitted third argument reads as false. Luau truth applies to the rest: only nil and false
    // are false, so passing 0 counts as true.
    pushInstance(L, self->findFirstChild(name, lua_toboolean(L, 3) != 0));
    return 1;
}

int iWaitForChild(lua_State* L, const InstancePtr& self) {
    const HeldBytes copy(L, textBytes(L, 2));
    pushInstance(L, self->findFirstChild(luaL_checkstring(L, 2), false));
    return 1;
}

int iFindFirstChildOfClass(lua_State* L, const InstancePtr& self) {
    const HeldBytes copy(L, textBytes(L, 2));
    pushInstance(L, self->findFirstChildOfClass(luaL_checkstring(L, 2)));
    return 1;
}

int iGetChildren(lua_State* L, const InstancePtr& self) {
    pushInstances(L, childrenOf(*self));
    return 1;
}

int iGetDescendants(lua_State* L, const InstancePtr& self) {
    pushInstances(L, self->descendants());
    return 1;
}

int iIsA(lua_State* L, const InstancePtr& self) {
    const HeldBytes copy(L, textBytes(L, 2));
    lua_pushboolean(L, Instance::classIsA(self->className(), luaL_checkstring(L, 2)));
    return 1;
}

int iIsDescendantOf(lua_State* L, const InstancePtr& self) {
    lua_pushboolean(L, self->isDescendantOf(checkInstance(L, 2)));
    return 1;
}

int iSetAttribute(lua_State* L, const InstancePtr& self) {
    const HeldBytes copy(L, textBytes(L, 2));
    const std::string name = luaL_checkstring(L, 2);
    // Decided before the write, while the old value can still be compared with argument 3. When
    // the size stays the same, both the room check and the recount are skipped.
    const bool resizes = changesSize(L, self->attributes(), name, 3);
    std::size_t before = 0;
    if (resizes) {
        requireRoom(L, name.size() + textBytes(L, 3));
        // The old entry must be measured before setAttribute replaces it; recount then receives
        // the sizes before and after.
        before = entryBytes(self->attributes(), name);
    }
    self->setAttribute(name, toValue(L, 3));
    if (resizes) recount(L, self, before, entryBytes(self->attributes(), name));
    return 0;
}

int iGetAttribute(lua_State* L, const InstancePtr& self) {
    const auto& attributes = self->attributes();
    const HeldBytes copy(L, textBytes(L, 2));
    const auto found = attributes.find(luaL_checkstring(L, 2));
    // An attribute that was never set reads as nil rather than raising an error.
    if (found == attributes.end()) {
        lua_pushnil(L);
    } else {
        pushValue(L, found->second);
    }
    return 1;
}

int iTakeDamage(lua_State* L, const InstancePtr& humanoid) {
    const double amount = luaL_checknumber(L, 2);
    const double health = humanoid->number("Health", 0);
    // Zero, negative and NaN amounts do nothing, and neither does damage to a humanoid whose
    // Health is already 0 or absent. Otherwise the plain difference is handed to set: 100 less 25
    // stores 75, and 30 less 50 passes on -20.
    if (amount > 0 && health > 0) humanoid->set("Health", health - amount);
    return 0;
}

int iMoveTo(lua_State* L, const InstancePtr& humanoid) {
    const Value position = toValue(L, 2);
    // The type is checked before either property is written, so a refused call leaves the humanoid
    // as it was.
    if (!std::holds_alternative<Vec3>(position)) luaL_errorL(L, "MoveTo expects a Vector3");
    // The target goes in before Moving turns true, so Moving is not switched on while an older
    // target is still in place.
    humanoid->set("MoveTarget", position);
    humanoid->set("Moving", true);
    return 0;
}

int iGetPlayers(lua_State* L, const InstancePtr& self) {
    std::vector<InstancePtr> players;
    // Looks at direct children only, and compares the class name exactly instead of asking
    // classIsA.
    for (auto& child : childrenOf(*self)) {
        if (child->className() == "Player") players.push_back(std::move(child));
    }
    pushInstances(L, players);
    return 1;
}

int iEquipTool(lua_State* L, const InstancePtr& humanoid) {
    equipTool(*hostOf(L).model, humanoid, checkInstance(L, 2));
    return 0;
}

int iUnequipTools(lua_State* L, const InstancePtr& humanoid) {
    unequipTools(*hostOf(L).model, humanoid);
    return 0;
}

int iActivate(lua_State*, const InstancePtr& tool) {
    activateTool(tool, true);
    activateTool(tool, false);
    return 0;
}

int iGetPlayerFromCharacter(lua_State* L, const InstancePtr&) {
    // Nil or no argument answers nil, so a script can pass on a lookup that found nothing; any
    // other value must pass checkInstance.
    if (lua_isnoneornil(L, 2)) {
        lua_pushnil(L);
        return 1;
    }
    pushInstance(L, playerOfCharacter(*hostOf(L).model, checkInstance(L, 2)));
    return 1;
}

int iKick(lua_State* L, const InstancePtr& player) {
    const std::string message = luaL_optstring(L, 2, "Disconnected");
    const auto& kick = hostOf(L).services.kick;
    if (kick) kick(player, message);
    return 0;
}

// The reference points into the userdata itself and is good only while that value stays alive,
// which is why iRaycast copies both vectors. A value with another tag raises a type error and does
// not return.
const Vec3& checkVector3(lua_State* L, int index) {
    const auto* vector = static_cast<const Vec3*>(lua_touserdatatagged(L, index, kVector3Tag));
    if (!vector) luaL_typeerrorL(L, index, "Vector3");
    return *vector;
}

int iRaycast(lua_State* L, const InstancePtr&) {
    const Vec3 origin = checkVector3(L, 2);
    const Vec3 direction = checkVector3(L, 3);
    const auto& raycast = hostOf(L).services.raycast;
    // A host without a raycast hook looks to the script like a ray that hit nothing: both give
    // nil.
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
    // The hit point is found by walking the reported distance along the unit direction. From (0,
    // 10, 0) along (0, -50, 0) with distance 4, the length is 50, the unit (0, -1, 0) and Position
    // (0, 6, 0).
    const double length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // A direction of almost no length would divide by zero; it gets a zero unit instead, which
    // makes Position equal the origin.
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

int iGetPropertyChangedSignal(lua_State* L, const InstancePtr& self) {
    // No new signal is created: this is the instance's own Changed with the property name as its
    // filter. The signal is a member of the instance, so the owner is passed along with its
    // address.
    pushFilteredSignal(L, &self->Changed, self, luaL_checkstring(L, 2));
    return 1;
}

// About the bytes the arguments from `first` take once copied into values.
std::size_t argumentBytes(lua_State* L, int first) {
    // Stays 0 when `first` lies past the last argument, as in a Fire() without values.
    std::size_t bytes = 0;
    for (int i = first; i <= lua_gettop(L); ++i) bytes += sizeof(Value) + textBytes(L, i);
    return bytes;
}

int iFire(lua_State* L, const InstancePtr& event) {
    // The copies count while the listeners run.
    const HeldBytes copies(L, argumentBytes(L, 2));
    // Argument 1 is the event itself, so the values start at 2. Listeners connected through
    // connectFunction run on threads of their own, and their errors are reported there instead of
    // reaching the script that fires.
    event->Event.fire(remoteArgs(L, 2));
    return 0;
}

// Hands the arguments from `first` on to the remote hook; what it refuses
// becomes the script's error.
void fireRemote(lua_State* L, const InstancePtr& event, const InstancePtr& player, int first) {
    // The values, and the message the hook makes of them: its JSON and its text.
    const HeldBytes copies(L, 3 * argumentBytes(L, first));
    // An empty string means the hook accepted the event. A refusal is passed through "%s", so
    // percent signs inside it are not taken as format directives.
    const std::string refused = hostOf(L).services.remote(event, player, remoteArgs(L, first));
    if (!refused.empty()) luaL_errorL(L, "%s", refused.c_str());
}

int iFireServer(lua_State* L, const InstancePtr& event) {
    const ScriptHost::Impl& host = hostOf(L);
    // On the server, or without a remote hook, the call quietly does nothing. The null player says
    // that no particular client is meant.
    if (host.services.remote && !host.services.isServer) fireRemote(L, event, nullptr, 2);
    return 0;
}

int iFireClient(lua_State* L, const InstancePtr& event) {
    // The player is checked before the side is, so a wrong argument raises an error on a client
    // too. It takes up index 2, which moves the values to 3.
    const auto player = checkInstance(L, 2);
    const ScriptHost::Impl& host = hostOf(L);
    if (host.services.remote && host.services.isServer) fireRemote(L, event, player, 3);
    return 0;
}

int iFireAllClients(lua_State* L, const InstancePtr& event) {
    const ScriptHost::Impl& host = hostOf(L);
    if (host.services.remote && host.services.isServer) fireRemote(L, event, nullptr, 2);
    return 0;
}

int iGetMouseLocation(lua_State* L, const InstancePtr& self) {
    pushVec2(L, self->vec2("MouseLocation", {}));
    return 1;
}

int iIsKeyDown(lua_State* L, const InstancePtr& self) {
    const HeldBytes copy(L, textBytes(L, 2));
    // Key states are boolean properties named by prefix: "W" reads Key_W, and a key with no such
    // property counts as up.
    lua_pushboolean(L, self->boolean(std::string("Key_") + luaL_checkstring(L, 2), false));
    return 1;
}

// The one method whose gate is the script's side as well as the class.
int iGetJoinData(lua_State* L, const InstancePtr& player) {
    const ScriptHost::Impl& host = hostOf(L);
    if (!Instance::classIsA(player->className(), "Player") || !host.services.isServer)
        luaL_errorL(L, "GetJoinData requires a player on the server");
    // Without a hook the script still gets a table, so indexing the result works; with one, the
    // JSON decides what is pushed, and a JSON null arrives as nil.
    if (!host.services.joinData) {
        lua_newtable(L);
        return 1;
    }
    pushJson(L, host.services.joinData(player));
    return 1;
}

using MethodBody = int (*)(lua_State* L, const InstancePtr& self);

// One scriptable method. Adding a row to kMethodTable is enough to publish it, because the count,
// the gates and the name map are all derived from the table.
struct MethodRow {
    const char* name;
    Gate gate;
    const char* className;  // the gate's class; null for any
    const char* offeredOn;  // how a refusal names what the gate admits; null names the class
    MethodBody body;
};

// Destroy and Remove are one method.
constexpr MethodRow kMethodTable[] = {
    {"Destroy", Gate::any, nullptr, nullptr, iDestroy},
    {"Remove", Gate::any, nullptr, nullptr, iDestroy},
    {"Clone", Gate::any, nullptr, nullptr, iClone},
    {"FindFirstChild", Gate::any, nullptr, nullptr, iFindFirstChild},
    {"WaitForChild", Gate::any, nullptr, nullptr, iWaitForChild},
    {"FindFirstChildOfClass", Gate::any, nullptr, nullptr, iFindFirstChildOfClass},
    {"GetChildren", Gate::any, nullptr, nullptr, iGetChildren},
    {"GetDescendants", Gate::any, nullptr, nullptr, iGetDescendants},
    {"IsA", Gate::any, nullptr, nullptr, iIsA},
    {"IsDescendantOf", Gate::any, nullptr, nullptr, iIsDescendantOf},
    {"SetAttribute", Gate::any, nullptr, nullptr, iSetAttribute},
    {"GetAttribute", Gate::any, nullptr, nullptr, iGetAttribute},
    {"TakeDamage", Gate::exactly, "Humanoid", nullptr, iTakeDamage},
    {"MoveTo", Gate::exactly, "Humanoid", nullptr, iMoveTo},
    {"GetPlayers", Gate::any, nullptr, nullptr, iGetPlayers},
    {"EquipTool", Gate::exactly, "Humanoid", nullptr, iEquipTool},
    {"UnequipTools", Gate::exactly, "Humanoid", nullptr, iUnequipTools},
    {"Activate", Gate::exactly, "Tool", nullptr, iActivate},
    {"GetPlayerFromCharacter", Gate::any, nullptr, nullptr, iGetPlayerFromCharacter},
    {"Kick", Gate::any, nullptr, nullptr, iKick},
    {"Raycast", Gate::any, nullptr, nullptr, iRaycast},
    {"GetPropertyChangedSignal", Gate::any, nullptr, nullptr, iGetPropertyChangedSignal},
    {"Fire", Gate::exactly, "BindableEvent", nullptr, iFire},
    {"FireServer", Gate::kindOf, "BaseRemoteEvent", "remote events", iFireServer},
    {"FireClient", Gate::kindOf, "BaseRemoteEvent", "remote events", iFireClient},
    {"FireAllClients", Gate::kindOf, "BaseRemoteEvent", "remote events", iFireAllClients},
    {"Create", Gate::exactly, "TweenService", nullptr, iTweenCreate},
    {"Play", Gate::any, nullptr, nullptr, iTweenPlay},
    {"Cancel", Gate::any, nullptr, nullptr, iTweenCancel},
    {"Pause", Gate::any, nullptr, nullptr, iTweenPause},
    {"Resume", Gate::any, nullptr, nullptr, iTweenResume},
    {"GetMouseLocation", Gate::any, nullptr, nullptr, iGetMouseLocation},
    {"IsKeyDown", Gate::any, nullptr, nullptr, iIsKeyDown},
    {"GetJoinData", Gate::any, nullptr, nullptr, iGetJoinData},
};
constexpr std::size_t kMethodCount = std::size(kMethodTable);

// The rows' gates with their classes resolved, in table order; resolved
// at start-up, so that a call pays no first-use check.
std::array<ClassGate, kMethodCount> resolveMethodGates() {
    std::array<ClassGate, kMethodCount> gates;
    for (std::size_t i = 0; i < kMethodCount; ++i)
        gates[i] = ClassGate::resolve(kMethodTable[i].gate, kMethodTable[i].className);
    return gates;
}

const std::array<ClassGate, kMethodCount> kMethodGates = resolveMethodGates();

// The function scripts call for row I: the instance it is called on, the
// row's gate, then the body.
template <std::size_t I>
int callMethod(lua_State* L) {
    constexpr const MethodRow& row = kMethodTable[I];
    // This owning pointer keeps the instance alive until the body returns, even when the body
    // destroys it.
    const auto self = checkInstance(L, 1);
    // The gate is a compile-time constant, so functions for ungated rows contain no check at all.
    // A refusal reads "TakeDamage is only valid on Humanoid", or "FireServer is only valid on
    // remote events" where offeredOn is given.
    if constexpr (row.gate != Gate::any) {
        if (!kMethodGates[I].admits(*self))
            luaL_errorL(L, "%s is only valid on %s", row.name, row.offeredOn ? row.offeredOn : row.className);
    }
    return row.body(L, self);
}

// Expands to one map entry and one callMethod instantiation per row. Names must be distinct, as
// the map holds a single entry for a name.
template <std::size_t... I>
std::map<std::string, lua_CFunction> methodsByName(std::index_sequence<I...>) {
    return {{kMethodTable[I].name, callMethod<I>}...};
}

}  // namespace

const std::map<std::string, lua_CFunction>& methods() {
    static const std::map<std::string, lua_CFunction> table = methodsByName(std::make_index_sequence<kMethodCount>());
    return table;
}

std::vector<Value> remoteArgs(lua_State* L, int first) {
    std::vector<Value> args;
    // The top is read again on each pass, so the loop relies on toValue leaving the stack height
    // unchanged. With four arguments and first at 3, two values result.
    for (int i = first; i <= lua_gettop(L); ++i) args.push_back(toValue(L, i));
    return args;
}

}  // namespace zan

#include "script/instance_members.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "script/boxes.h"
#include "script/instance_methods.h"
#include "script/member_gate.h"
#include "script/outside_memory.h"
#include "script/value_types.h"

namespace zan {

namespace {

// An event: its name, the gate of the instances that offer it, and the
// instance's signal.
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
    ClassGate gate;
    Signal Instance::*member;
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
            names[at->second].gates.push_back({ClassGate::resolve(row.gate, row.className), row.member});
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

// What a write under a key does: Name and Parent have their own, ClassName
// refuses it, and every other key (a method's or an event's name included)
// writes a property.
enum class MemberWrite : std::uint8_t { name, parent, readOnly, property };

MemberWrite writeOf(const MemberName* member) {
    if (!member) return MemberWrite::property;
    switch (member->kind) {
        case MemberKind::name: return MemberWrite::name;
        case MemberKind::parent: return MemberWrite::parent;
        case MemberKind::className: return MemberWrite::readOnly;
        case MemberKind::method:
        case MemberKind::event: return MemberWrite::property;
    }
    return MemberWrite::property;
}

// The event the member name stands for where the instance's class passes
// one of its gates, else null.
Signal* eventOf(Instance& instance, const MemberName& member) {
    for (const EventGate& gate : member.gates)
        if (gate.gate.admits(instance)) return &(instance.*gate.member);
    return nullptr;
}

}  // namespace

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
    switch (writeOf(member)) {
        case MemberWrite::name: {
            const HeldBytes copy(L, textBytes(L, 3));
            const std::string name = luaL_checkstring(L, 3);
            requireRoom(L, name.size());
            const std::size_t before = instance->name().size();
            instance->setName(name);
            recount(L, instance, before, instance->name().size());
            break;
        }
        case MemberWrite::parent:
            instance->setParent(lua_isnil(L, 3) ? nullptr : checkInstance(L, 3));
            break;
        case MemberWrite::readOnly:
            luaL_errorL(L, "ClassName is read-only");
        case MemberWrite::property: {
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
            break;
        }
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
    requireRoom(L, footprint(*instance));
    remeasure(L, instance);
    if (parent) instance->setParent(parent);
    pushInstance(L, instance);
    return 1;
}

}  // namespace zan

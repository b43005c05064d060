/*
 * Wraps instances, signals and connections as tagged Luau userdata and answers the member lookups
 * scripts make on signals and connections. The tag links each box to its metatable and destructor,
 * so registration has to come before the first push. A script that calls Connect on a signal box
 * gets a connection box, which takes over the signal pointer and a share of its owner. Raw signal
 * pointers stay usable because of that share. Property values reach scripts through a separate
 * dispatch on their type, which makes instance boxes for references.
 */
#include "script/boxes.h"

#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "script/host_record.h"
#include "script/instance_members.h"
#include "script/listeners.h"
#include "script/state_helpers.h"
#include "script/userdata_tags.h"
#include "script/value_types.h"

namespace zan {

namespace {

template <class Box>
void destroyBox(lua_State*, void* block) {
    // Luau owns the block and frees it afterwards, so only the destructor runs here; deleting the
    // block would free it twice.
    static_cast<Box*>(block)->~Box();
}

SigBox& checkSignal(lua_State* L, int index) {
    auto* box = static_cast<SigBox*>(lua_touserdatatagged(L, index, kSignalTag));
    // A value with another tag, even another kind of box, gives null here, and the error call does
    // not return.
    if (!box) luaL_typeerrorL(L, index, "Signal");
    return *box;
}

ConnBox& checkConnection(lua_State* L, int index) {
    auto* box = static_cast<ConnBox*>(lua_touserdatatagged(L, index, kConnectionTag));
    if (!box) luaL_typeerrorL(L, index, "Connection");
    return *box;
}

int sigConnect(lua_State* L) {
    // The reference points into the userdata, which the collector leaves alone while it is on the
    // stack as argument 1.
    const SigBox& box = checkSignal(L, 1);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    const int id = connectFunction(L, 2, *box.signal, box.owner, box.filter);
    pushTagged(L, kConnectionTag, ConnBox{box.signal, id, box.owner});
    return 1;
}

int sigWait(lua_State* L) { luaL_errorL(L, "Signal:Wait is not supported yet; use :Connect"); }

int sigIndex(lua_State* L) {
    checkSignal(L, 1);
    const char* key = luaL_checkstring(L, 2);
    const std::string_view name = key;
    if (name == "Connect") {
        // The lookup only returns the function; in signal:Connect(f), Luau then calls it with the
        // signal as argument 1 and f as argument 2.
        lua_pushcfunction(L, sigConnect, "Connect");
    } else if (name == "Wait") {
        lua_pushcfunction(L, sigWait, "Wait");
    } else {
        luaL_errorL(L, "Signal has no member '%s'", key);
    }
    return 1;
}

int connDisconnect(lua_State* L) {
    ConnBox& box = checkConnection(L, 1);
    // The pointer is cleared before the call, so a second Disconnect finds null and does nothing.
    if (Signal* signal = std::exchange(box.signal, nullptr)) signal->disconnect(box.id);
    return 0;
}

int connIndex(lua_State* L) {
    const ConnBox& box = checkConnection(L, 1);
    const char* key = luaL_checkstring(L, 2);
    const std::string_view name = key;
    if (name == "Disconnect") {
        lua_pushcfunction(L, connDisconnect, "Disconnect");
    } else if (name == "Connected") {
        // This reflects the box's own pointer, which Disconnect clears.
        lua_pushboolean(L, box.signal != nullptr);
    } else {
        luaL_errorL(L, "Connection has no member '%s'", key);
    }
    return 1;
}

}  // namespace

void registerBoxes(lua_State* L) {
    meta(L, "Instance", kInstanceTag,
         {{"__index", instIndex}, {"__newindex", instNewIndex}, {"__tostring", instToString}, {"__eq", instEq}});
    meta(L, "Signal", kSignalTag, {{"__index", sigIndex}});
    meta(L, "Connection", kConnectionTag, {{"__index", connIndex}});
    // Each destructor must match the type pushed under its tag, because the block arrives untyped.
    // It drops the shared pointers in the box; without it, collected boxes would keep their
    // instances alive.
    lua_setuserdatadtor(L, kInstanceTag, destroyBox<InstBox>);
    lua_setuserdatadtor(L, kSignalTag, destroyBox<SigBox>);
    lua_setuserdatadtor(L, kConnectionTag, destroyBox<ConnBox>);
}

void pushInstance(lua_State* L, const std::shared_ptr<Instance>& instance) {
    if (!instance) {
        lua_pushnil(L);
        return;
    }
    pushTagged(L, kInstanceTag, InstBox{instance});
}

void newUd(lua_State* L, Signal* signal, const std::shared_ptr<Instance>& owner) {
    pushTagged(L, kSignalTag, SigBox{signal, owner, {}});
}

void pushFilteredSignal(lua_State* L, Signal* signal, const std::shared_ptr<Instance>& owner, std::string_view filter) {
    if (filter.empty()) return newUd(L, signal, owner);
    // Room is checked before the text is built, so a name that does not fit raises its error with
    // nothing allocated here. For "Position" the request is the size of CountedText plus 8 bytes.
    requireRoom(L, sizeof(CountedText) + filter.size());
    auto text = std::make_shared<const CountedText>(hostOf(L), std::string(filter));
    pushTagged(L, kSignalTag, SigBox{signal, owner, std::move(text)});
}

const InstBox* instanceBox(lua_State* L, int index) {
    return static_cast<const InstBox*>(lua_touserdatatagged(L, index, kInstanceTag));
}

std::shared_ptr<Instance> checkInstance(lua_State* L, int index) {
    const InstBox* box = instanceBox(L, index);
    // A box whose pointer is empty is refused like a wrong type, so callers get a non-null
    // instance.
    if (!box || !box->instance) luaL_typeerrorL(L, index, "Instance");
    return box->instance;
}

void pushValue(lua_State* L, const Value& value) {
    std::visit(
        [L](const auto& held) {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                lua_pushnil(L);
            } else if constexpr (std::is_same_v<T, bool>) {
                lua_pushboolean(L, held);
            } else if constexpr (std::is_same_v<T, double>) {
                lua_pushnumber(L, held);
            } else if constexpr (std::is_same_v<T, std::string>) {
                // The length is passed along, so text with zero bytes inside arrives whole.
                lua_pushlstring(L, held.data(), held.size());
            } else if constexpr (std::is_same_v<T, Vec3>) {
                pushVec(L, held);
            } else if constexpr (std::is_same_v<T, Color3>) {
                pushColor(L, held);
            } else if constexpr (std::is_same_v<T, InstRef>) {
                // Locking yields an empty pointer once the instance is gone, which pushInstance
                // turns into nil.
                pushInstance(L, held.lock());
            } else if constexpr (std::is_same_v<T, UDim2>) {
                pushUDim2(L, held);
            } else if constexpr (std::is_same_v<T, UDim>) {
                pushUDim(L, held);
            } else {
                // A type newly added to Value stops compilation here until it gets its own branch.
                static_assert(std::is_same_v<T, Vec2>);
                pushVec2(L, held);
            }
        },
        value);
}

}  // namespace zan

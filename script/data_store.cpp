#include "script/data_store.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "net/server_api.h"
#include "script/host_record.h"
#include "script/json_bridge.h"
#include "script/outside_memory.h"
#include "script/state_helpers.h"

namespace zan {

namespace {

// The longest compact JSON text a store accepts.
constexpr std::size_t kMaxValueText = 4194304;
// What a std::map node costs beyond its key and value.
constexpr std::size_t kMapNodeOverhead = 48;

// The store name of the store table at argument 1: its "__name" (text or a
// number, taken as text up to its first zero byte).
const char* storeName(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_getfield(L, 1, "__name");
    const char* store = lua_tostring(L, -1);
    if (!store) luaL_errorL(L, "DataStore has no name");
    lua_replace(L, 1);
    return store;
}

// Argument 1 is the store table (left in its place as the store name's text)
// and argument 2 the key (text or a number). The call's copies of the two,
// the in-memory entry's name among them, count in the scripts' memory while
// it lasts.
struct StoreKey {
    explicit StoreKey(lua_State* L)
        : store(storeName(L)), key(luaL_checkstring(L, 2)), copies(L, 2 * (store.size() + key.size() + 1)) {}
    std::string_view store;
    std::string_view key;
    HeldBytes copies;
    std::string entry() const {
        std::string name;
        name.reserve(store.size() + 1 + key.size());
        name.append(store).append("/").append(key);
        return name;
    }
};

std::size_t entryCost(const std::string& entry, const Json& value) {
    return kMapNodeOverhead + entry.size() + jsonFootprint(value);
}

// Replaces the in-memory entry, or erases it when value is empty; a value that
// does not fit the memory budget raises Luau's out-of-memory error.
void putInMemory(lua_State* L, const std::string& entry, const Json* value) {
    ScriptHost::Impl& host = hostOf(L);
    const auto found = host.store.find(entry);
    const std::size_t oldCost = found == host.store.end() ? 0 : entryCost(found->first, found->second);
    const std::size_t newCost = value ? entryCost(entry, *value) : 0;
    if (newCost > oldCost && !host.budget.fits(newCost - oldCost)) {
        lua_pushstring(L, kOutOfMemoryMessage);
        lua_error(L);
    }
    if (value) host.store.insert_or_assign(entry, *value);
    else if (found != host.store.end()) host.store.erase(found);
    host.budget.memoryUsed = host.budget.memoryUsed - oldCost + newCost;
}

// The stored value, or null when missing or unreadable; never raises.
Json dsRead(lua_State* L, const StoreKey& key) {
    const ScriptHost::Impl& host = hostOf(L);
    if (host.services.api) return host.services.api->dsGet(std::string(key.store), std::string(key.key)).at("value");
    const auto found = host.store.find(key.entry());
    return found == host.store.end() ? Json() : found->second;
}

void dsWrite(lua_State* L, const StoreKey& key, const Json& value) {
    // Writing the text stops soon after it passes the limit.
    if (!value.dumpWithin(kMaxValueText)) luaL_errorL(L, "DataStore value too large");
    const ScriptHost::Impl& host = hostOf(L);
    if (!host.services.api) return putInMemory(L, key.entry(), &value);
    if (!host.services.api->dsSet(std::string(key.store), std::string(key.key), value))
        luaL_errorL(L, "DataStore request failed");
}

// Pushes a stored value: nil for null.
int pushStored(lua_State* L, const Json& value) {
    pushJson(L, value);
    return 1;
}

int dsGetAsync(lua_State* L) { return pushStored(L, dsRead(L, StoreKey(L))); }

int dsSetAsync(lua_State* L) {
    const StoreKey key(L);
    dsWrite(L, key, toJson(L, 3));
    return 0;
}

// The transform runs in the calling thread and cannot yield; its error
// reaches the caller and leaves the store as it was.
int dsUpdateAsync(lua_State* L) {
    const StoreKey key(L);
    luaL_checktype(L, 3, LUA_TFUNCTION);
    const Json current = dsRead(L, key);
    lua_pushvalue(L, 3);
    pushJson(L, current);
    lua_call(L, 1, 1);
    if (lua_isnil(L, -1)) return pushStored(L, current);
    dsWrite(L, key, toJson(L, -1));
    return 1;
}

int dsIncrementAsync(lua_State* L) {
    const StoreKey key(L);
    const double delta = luaL_optnumber(L, 3, 1);
    const ScriptHost::Impl& host = hostOf(L);
    if (host.services.api) {
        const Json answer = host.services.api->dsIncrement(std::string(key.store), std::string(key.key), delta);
        if (answer.isNull()) luaL_errorL(L, "DataStore request failed");
        lua_pushnumber(L, answer.at("value").num(0));
        return 1;
    }
    const double updated = dsRead(L, key).num(0) + delta;
    // Kept as its JSON text would read back: no NaN or infinity, but null.
    dsWrite(L, key, std::isfinite(updated) ? Json(updated) : Json());
    lua_pushnumber(L, updated);
    return 1;
}

int dsRemoveAsync(lua_State* L) {
    const StoreKey key(L);
    const Json old = dsRead(L, key);
    const ScriptHost::Impl& host = hostOf(L);
    if (!host.services.api) putInMemory(L, key.entry(), nullptr);
    else if (!host.services.api->dsRemove(std::string(key.store), std::string(key.key)))
        luaL_errorL(L, "DataStore request failed");
    return pushStored(L, old);
}

}  // namespace

int dsGetDataStore(lua_State* L) {
    lua_createtable(L, 0, 6);
    lua_pushvalue(L, 2);
    lua_setfield(L, -2, "__name");
    setFn(L, "GetAsync", dsGetAsync);
    setFn(L, "SetAsync", dsSetAsync);
    setFn(L, "UpdateAsync", dsUpdateAsync);
    setFn(L, "IncrementAsync", dsIncrementAsync);
    setFn(L, "RemoveAsync", dsRemoveAsync);
    return 1;
}

}  // namespace zan

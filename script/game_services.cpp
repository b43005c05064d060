#include "script/game_services.h"

#include <string>
#include <string_view>

#include "core/crypto.h"
#include "script/boxes.h"
#include "script/data_store.h"
#include "script/json_bridge.h"
#include "script/state_helpers.h"
#include "script/userdata_tags.h"

namespace zan {

namespace {

constexpr const char* kServicesKey = "zan.services";

// Pushes the service table of that name and returns true, or pushes nothing
// and returns false.
bool pushServiceTable(lua_State* L, const char* name) {
    lua_getfield(L, LUA_REGISTRYINDEX, kServicesKey);
    lua_getfield(L, -1, name);
    lua_remove(L, -2);
    if (lua_istable(L, -1)) return true;
    lua_pop(L, 1);
    return false;
}

int rsIsServer(lua_State* L) {
    lua_pushboolean(L, hostOf(L).services.isServer);
    return 1;
}

int rsIsClient(lua_State* L) {
    lua_pushboolean(L, !hostOf(L).services.isServer);
    return 1;
}

// GenerateGUID([wrap]): braces unless argument 2 is false.
int httpGuid(lua_State* L) {
    const bool braces = !(lua_isboolean(L, 2) && !lua_toboolean(L, 2));
    const std::string guid = braces ? "{" + generateGuid() + "}" : generateGuid();
    lua_pushlstring(L, guid.data(), guid.size());
    return 1;
}

int getService(lua_State* L) {
    const char* name = luaL_checkstring(L, 2);
    if (pushServiceTable(L, name)) return 1;
    const DataModel& model = *hostOf(L).model;
    if (auto service = model.service(name)) {
        pushInstance(L, service);
        return 1;
    }
    // The two services a tree may lack are made on first request.
    if (std::string_view(name) == "TweenService" || std::string_view(name) == "UserInputService") {
        auto service = Instance::create(name, "");
        service->setParent(model.root);
        pushInstance(L, service);
        return 1;
    }
    luaL_errorL(L, "'%s' is not a valid Service name", name);
}

int gameIndex(lua_State* L) {
    const char* key = luaL_checkstring(L, 2);
    const std::string_view name = key;
    const ScriptHost::Impl& host = hostOf(L);
    if (name == "GetService") {
        lua_pushcfunction(L, getService, "GetService");
    } else if (name == "Workspace") {
        pushInstance(L, host.model->workspace);
    } else if (name == "Players") {
        pushInstance(L, host.model->players);
    } else if (name == "PlaceId") {
        lua_pushnumber(L, host.services.placeId);
    } else if ((name == "MarketplaceService" || name == "TeleportService") && pushServiceTable(L, key)) {
    } else if (auto service = host.model->service(key)) {
        pushInstance(L, service);
    } else {
        luaL_errorL(L, "%s is not a valid member of DataModel", key);
    }
    return 1;
}

}  // namespace

void registerServiceTables(lua_State* L, ScriptHost::Impl& host) {
    lua_createtable(L, 0, 6);

    lua_createtable(L, 0, 4);
    setFn(L, "IsServer", rsIsServer);
    setFn(L, "IsClient", rsIsClient);
    lua_pushcfunction(L, rsIsClient, "IsStudio");
    lua_setfield(L, -2, "IsStudio");
    newUd(L, &host.heartbeat, nullptr);
    lua_setfield(L, -2, "Heartbeat");
    lua_setfield(L, -2, "RunService");

    lua_createtable(L, 0, 3);
    setFn(L, "JSONEncode", httpEncode);
    setFn(L, "JSONDecode", httpDecode);
    setFn(L, "GenerateGUID", httpGuid);
    lua_setfield(L, -2, "HttpService");

    lua_createtable(L, 0, 1);
    setFn(L, "GetDataStore", dsGetDataStore);
    lua_setfield(L, -2, "DataStoreService");

    lua_setfield(L, LUA_REGISTRYINDEX, kServicesKey);
}

void pushGame(lua_State* L) {
    meta(L, "Game", kGameTag, {{"__index", gameIndex, "game_index"}}, false);
    lua_newuserdatataggedwithmetatable(L, 1, kGameTag);
}

}  // namespace zan

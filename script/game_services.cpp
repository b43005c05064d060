/*
 * Gives scripts the game object and the services behind it. Setup turns a static description of
 * the service tables into Luau tables kept in the registry; it must run before a script asks for a
 * service. A lookup by GetService tries those tables first, then the data model's tree, while a
 * plain field read on game takes only a few names from the tables. The service functions check
 * their arguments, then call the hooks and settings in the host's services record, so a host
 * without a hook gets a default answer or an error.
 */
#include "script/game_services.h"

#include <cmath>
#include <functional>
#include <initializer_list>
#include <iterator>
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
    // The outer table is pushed first and removed from beneath the entry afterwards, so success
    // leaves exactly one value. If the tables were not registered yet, the second read would index
    // nil and raise an error.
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
    // Only a real false drops the braces: a missing argument, nil or a value of another type keeps
    // them.
    const bool braces = !(lua_isboolean(L, 2) && !lua_toboolean(L, 2));
    const std::string guid = braces ? "{" + generateGuid() + "}" : generateGuid();
    lua_pushlstring(L, guid.data(), guid.size());
    return 1;
}

// Up to this limit a double holds each integer exactly, so an ID is not rounded on its way from
// Luau to long long.
constexpr double kMaxUserId = 9007199254740991.0;  // 2^53 - 1
constexpr double kMaxId = 2147483647.0;            // 2^31 - 1
constexpr std::size_t kMaxTeleportData = 4096;

// The ID at argument index: an integral number from 1 to max (NaN fails).
double checkId(lua_State* L, int index, double max) {
    const double id = luaL_checknumber(L, index);
    // Written as a negated range test because comparisons with NaN are false. For the smaller
    // limit 1 and 2147483647 pass, while 0, 2.5 and 2147483648 raise the error, so the casts below
    // cannot overflow.
    if (!(id >= 1 && id <= max && std::floor(id) == id)) luaL_argerrorL(L, index, "expected a positive integer ID");
    return id;
}

int checkSmallId(lua_State* L, int index) { return static_cast<int>(checkId(L, index, kMaxId)); }
long long checkUserId(lua_State* L, int index) { return static_cast<long long>(checkId(L, index, kMaxUserId)); }

// Hands a purchase prompt to its hook; what the hook refuses becomes the
// script's error.
int prompt(lua_State* L, const std::function<std::string(const std::shared_ptr<Instance>&, int)>& hook) {
    // Arguments count from 2 because scripts call with a colon, which puts the service table at 1.
    // Both are checked before the hook is looked at, so bad arguments fail even on a host without
    // one.
    const int id = checkSmallId(L, 3);
    const auto player = checkInstance(L, 2);
    if (!hook) return 0;
    const std::string refused = hook(player, id);
    // An empty string means the hook accepted. The text goes through "%s" so that a percent sign
    // in it is not read as a format.
    if (!refused.empty()) luaL_errorL(L, "%s", refused.c_str());
    return 0;
}

int promptGamePass(lua_State* L) { return prompt(L, hostOf(L).services.promptGamePass); }
int promptProduct(lua_State* L) { return prompt(L, hostOf(L).services.promptProduct); }

// Answers a question about a user and an ID through the hook; false without one.
int askAboutUser(lua_State* L, const std::function<bool(long long, int)>& hook) {
    const long long userId = checkUserId(L, 2);
    const int id = checkSmallId(L, 3);
    lua_pushboolean(L, hook ? hook(userId, id) : false);
    return 1;
}

int ownsGamePass(lua_State* L) { return askAboutUser(L, hostOf(L).services.ownsGamePass); }
int awardBadgeFn(lua_State* L) { return askAboutUser(L, hostOf(L).services.awardBadge); }
int userHasBadgeFn(lua_State* L) { return askAboutUser(L, hostOf(L).services.hasBadge); }

// Checks the host first, then the arguments, and only then calls the hook, whose boolean result
// goes back to the script. Nothing is handed over if a check fails, since each raises an error
// that leaves the function.
int teleportPlayer(lua_State* L) {
    const ScriptServices& services = hostOf(L).services;
    if (!services.isServer || !services.teleport) luaL_errorL(L, "Teleport requires a published game server");
    const int placeId = checkSmallId(L, 2);
    const auto player = checkInstance(L, 3);
    if (!Instance::classIsA(player->className(), "Player")) luaL_argerrorL(L, 3, "expected a Player");
    if (placeId == services.placeId) luaL_argerrorL(L, 2, "choose a different place");
    // The count of arguments decides, so an explicit nil in fourth place is converted too, while a
    // call with three arguments passes a default Json.
    const Json data = lua_gettop(L) > 3 ? toJson(L, 4) : Json();
    // The limit applies to the serialized text, not to the number of entries: 4096 bytes pass,
    // 4097 do not.
    if (data.dump().size() > kMaxTeleportData) luaL_argerrorL(L, 4, "teleport data exceeds 4096 bytes");
    lua_pushboolean(L, services.teleport(player, placeId, data));
    return 1;
}

// The service tables take precedence over instances of the same name in the tree. A name found in
// neither place is an error, apart from the two services made below.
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

// The function for GetService is pushed unbound, so a script calls it with a colon and the name
// arrives as argument 2. The branch for MarketplaceService and TeleportService has an empty body
// because its condition already pushed the table; if that push fails, nothing is left on the stack
// and the tree is searched instead.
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

// One member of a service table: a function, or (function null) one of
// the host's signals.
struct ServiceEntry {
    const char* name;
    lua_CFunction function;
    // A pointer to member, since the rows are static while the signal belongs to a particular
    // host; it is read only when function is null, so a row needs one of the two.
    Signal ScriptHost::Impl::*signal = nullptr;
};

// A service table: its members in the order they are set, and whether
// scripts may add to it.
struct ServiceRows {
    const char* name;
    bool readOnly;
    std::initializer_list<ServiceEntry> entries;
};

const ServiceRows kServiceTables[] = {
    {"RunService",
     false,
     {{"IsServer", rsIsServer},
      {"IsClient", rsIsClient},
      {"IsStudio", rsIsClient},
      {"Heartbeat", nullptr, &ScriptHost::Impl::heartbeat}}},
    {"HttpService", false, {{"JSONEncode", httpEncode}, {"JSONDecode", httpDecode}, {"GenerateGUID", httpGuid}}},
    {"DataStoreService", false, {{"GetDataStore", dsGetDataStore}}},
    {"MarketplaceService",
     true,
     {{"PromptGamePassPurchase", promptGamePass},
      {"PromptProductPurchase", promptProduct},
      {"PromptProductPurchaseFinished", nullptr, &ScriptHost::Impl::productPurchaseFinished},
      {"UserOwnsGamePassAsync", ownsGamePass},
      {"PromptGamePassPurchaseFinished", nullptr, &ScriptHost::Impl::gamePassPurchaseFinished}}},
    {"BadgeService",
     true,
     {{"AwardBadge", awardBadgeFn}, {"AwardBadgeAsync", awardBadgeFn}, {"UserHasBadgeAsync", userHasBadgeFn}}},
    {"TeleportService", true, {{"Teleport", teleportPlayer}}},
};

}  // namespace

// The host must outlive the use of these tables, because signal entries are made from the
// addresses of its own members.
void registerServiceTables(lua_State* L, ScriptHost::Impl& host) {
    lua_createtable(L, 0, static_cast<int>(std::size(kServiceTables)));
    for (const ServiceRows& service : kServiceTables) {
        lua_createtable(L, 0, static_cast<int>(service.entries.size()));
        for (const ServiceEntry& entry : service.entries) {
            if (entry.function) {
                setFn(L, entry.name, entry.function);
            } else {
                // No instance is passed as owner, unlike for an instance's events, because the
                // signal is part of the host record.
                newUd(L, &(host.*entry.signal), nullptr);
                lua_setfield(L, -2, entry.name);
            }
        }
        // Locked only after the last entry is in, because setting a field of a read-only table
        // raises an error. The unlocked tables are shared, so what one script adds is seen by
        // others that get the same table.
        if (service.readOnly) lua_setreadonly(L, -1, true);
        lua_setfield(L, -2, service.name);
    }
    lua_setfield(L, LUA_REGISTRYINDEX, kServicesKey);
}

void pushGame(lua_State* L) {
    // The metatable has to be set up for the tag before the userdata is created, since the
    // creating call looks it up by tag.
    meta(L, "Game", kGameTag, {{"__index", gameIndex, "game_index"}}, false);
    lua_newuserdatataggedwithmetatable(L, 1, kGameTag);
}

}  // namespace zan

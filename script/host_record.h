#pragma once
// The script host's own state, reachable from every binding through the
// Luau state's callback block.
#include <map>
#include <string>
#include <vector>

#include "core/data_model.h"
#include "core/json.h"
#include "core/signal.h"
#include "script/luau_api.h"
#include "script/script_budget.h"
#include "script/script_host.h"
#include "script/script_services.h"

namespace zan {

// One thread waiting for the script clock. The registry reference keeps the
// thread alive until it is resumed; the thread is due once the clock reaches
// wakeTime.
struct Sleeper {
    int ref = 0;
    double wakeTime = 0;
};

struct ScriptHost::Impl {
    DataModel* model = nullptr;
    ScriptServices services;
    lua_State* state = nullptr;
    double clock = 0;
    std::vector<Sleeper> sleepers;
    Signal heartbeat;
    // The in-memory data store, keyed by store name, "/" and key; used when
    // services.api is null. Its values count against the memory budget.
    std::map<std::string, Json> store;
    // Memory, running time and nesting of the scripts.
    ScriptBudget budget;
};

// The record of the host that owns the state (any thread of it).
inline ScriptHost::Impl& hostOf(lua_State* L) {
    return *static_cast<ScriptHost::Impl*>(lua_callbacks(L)->userdata);
}

}  // namespace zan

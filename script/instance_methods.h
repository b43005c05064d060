#pragma once
// The methods every instance offers to scripts, each with the gate that
// says on which classes it may be called.
#include <map>
#include <string>
#include <vector>

#include "core/value.h"
#include "script/luau_api.h"

namespace zan {

// The methods by name; built on first use. Each checks its first argument
// is an instance that its gate admits before it does anything else.
const std::map<std::string, lua_CFunction>& methods();

// The property values of the arguments from index `first` to the last one
// passed, in place: nil and values without a property form become nothing.
std::vector<Value> remoteArgs(lua_State* L, int first);

}  // namespace zan

#pragma once
// The global Enum: one table per enumeration, each mapping every item name
// to the same string, so Enum.Font.SourceSansBold is "SourceSansBold" and an
// unknown item reads as nil.
#include "script/luau_api.h"

namespace zan {

// Pushes the Enum table.
void pushEnums(lua_State* L);

}  // namespace zan

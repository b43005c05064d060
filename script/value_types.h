#pragma once
// The five small value types scripts handle: Vector3, Vector2, Color3, UDim
// and UDim2. Each is tagged userdata holding exactly the engine record's
// doubles; values are immutable, every operation makes a new one. Wrong
// operands raise Luau's argument errors naming the expected type.
#include "core/value.h"
#include "script/luau_api.h"

namespace zan {

// Registers the metatables "Vector3", "Color3", "UDim2", "UDim" and
// "Vector2", in this order.
void registerValueTypes(lua_State* L);

// Constructors, stored in the global tables of the same names.
int v3New(lua_State* L);
int v2New(lua_State* L);
int c3New(lua_State* L);
int c3FromRGB(lua_State* L);
int c3FromHex(lua_State* L);
int udNew(lua_State* L);
int u2New(lua_State* L);
int u2Scale(lua_State* L);
int u2Offset(lua_State* L);

void pushVec(lua_State* L, const Vec3& value);
void pushColor(lua_State* L, const Color3& value);
void pushVec2(lua_State* L, const Vec2& value);
void pushUDim(lua_State* L, const UDim& value);
void pushUDim2(lua_State* L, const UDim2& value);

// The property value of the script value at index: booleans, numbers, text
// (up to its first zero byte), the five value types, and an Instance box as
// a reference to its instance; nothing for anything else.
Value toValue(lua_State* L, int index);

}  // namespace zan

#pragma once
// Luau's C API as the script host uses it: the VM, its libraries and the
// compiler. The build declares LUA_API and LUACODE_API as the libraries were
// compiled, and runs Luau with C++ exceptions, so an error raised inside a
// binding unwinds our frames like any exception.
#include "lua.h"
#include "luacode.h"
#include "lualib.h"

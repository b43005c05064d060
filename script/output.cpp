#include "script/output.h"

#include <string>

#include "script/host_record.h"

namespace zan {

int gPrint(lua_State* L) {
    const ScriptHost::Impl& host = hostOf(L);
    std::string line;
    const int count = lua_gettop(L);
    for (int i = 1; i <= count; ++i) {
        std::size_t size = 0;
        const char* text = luaL_tolstring(L, i, &size);
        if (i > 1) line += '\t';
        line.append(text, size);
        lua_pop(L, 1);
    }
    if (host.services.output) host.services.output(line);
    return 0;
}

int gWarn(lua_State* L) { return gPrint(L); }

}  // namespace zan

#include "script/output.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "script/host_record.h"

namespace zan {

namespace {

// The longest line print and warn write; a longer one is cut and marked.
constexpr std::size_t kMaxOutputLine = std::size_t{64} << 10;
constexpr std::string_view kCutMark = "...";

// Cuts the line to kMaxOutputLine bytes in all, the mark included, without
// splitting a UTF-8 character.
void cutLine(std::string& line) {
    std::size_t end = kMaxOutputLine - kCutMark.size();
    while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
    line.resize(end);
    line += kCutMark;
}

}  // namespace

int gPrint(lua_State* L) {
    const ScriptHost::Impl& host = hostOf(L);
    std::string line;
    const int count = lua_gettop(L);
    for (int i = 1; i <= count; ++i) {
        if (i > 1) line += '\t';
        // The arguments past the longest line are not turned into text at all.
        if (line.size() > kMaxOutputLine) break;
        std::size_t size = 0;
        const char* text = luaL_tolstring(L, i, &size);
        line.append(text, std::min(size, kMaxOutputLine + 1 - line.size()));
        lua_pop(L, 1);
    }
    if (line.size() > kMaxOutputLine) cutLine(line);
    if (host.services.output) host.services.output(line);
    return 0;
}

int gWarn(lua_State* L) { return gPrint(L); }

}  // namespace zan

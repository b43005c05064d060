#pragma once
// A pen over an atlas made in memory, for measuring text without a window:
// every code point advances 10 atlas pixels, except those given.
#include <map>

#include "client/draw/pen.h"

inline mazeHud::font::Atlas fakeAtlas(const std::map<int, float>& advances = {}) {
    mazeHud::font::Atlas atlas;
    atlas.pixelSize = 10;
    for (int i = 0; i < mazeHud::font::kGlyphCount; ++i) atlas.glyphs[i].xadvance = 10;
    for (const auto& [codePoint, advance] : advances) atlas.glyphs[codePoint - 32].xadvance = advance;
    return atlas;
}

#define STB_TRUETYPE_IMPLEMENTATION
#include "client/draw/font.h"

#include <algorithm>
#include <map>

#include <SDL_opengl.h>

#include "client/draw/font_data.h"

namespace mazeHud::font {

namespace {

struct CachedAtlas {
    Atlas atlas;
    unsigned long long lastUse = 0;
};

Atlas bake(bool bold, int pixelSize) {
    Atlas baked;
    baked.pixelSize = static_cast<float>(pixelSize);
    std::vector<unsigned char> bitmap(kAtlasSide * kAtlasSide);
    // A size too large for the bitmap leaves the glyphs that did not fit empty.
    stbtt_BakeFontBitmap(bold ? fontData::sourceSansSemibold : fontData::sourceSansRegular, 0, baked.pixelSize,
                         bitmap.data(), kAtlasSide, kAtlasSide, kFirstCodePoint, kGlyphCount, baked.glyphs.data());
    bitmap[kOpaqueTexel * kAtlasSide + kOpaqueTexel] = 255;

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, kAtlasSide, kAtlasSide, 0, GL_ALPHA, GL_UNSIGNED_BYTE, bitmap.data());
    baked.texture = texture;
    return baked;
}

}  // namespace

const Atlas& atlas(bool bold, int pixelSize) {
    // Map nodes never move, so a reference stays valid until its entry is
    // evicted, which takes kMaxCachedAtlases look-ups of other atlases.
    static std::map<int, CachedAtlas> cache;
    static unsigned long long uses = 0;
    pixelSize = std::clamp(pixelSize, kSmallestPixelSize, kLargestPixelSize);
    const int key = (bold ? 1 : 0) + 2 * pixelSize;
    ++uses;
    if (auto found = cache.find(key); found != cache.end()) {
        found->second.lastUse = uses;
        return found->second.atlas;
    }
    if (cache.size() >= kMaxCachedAtlases) {
        auto oldest = std::min_element(cache.begin(), cache.end(), [](const auto& a, const auto& b) {
            return a.second.lastUse < b.second.lastUse;
        });
        const GLuint texture = oldest->second.atlas.texture;
        glDeleteTextures(1, &texture);
        cache.erase(oldest);
    }
    return cache.emplace(key, CachedAtlas{bake(bold, pixelSize), uses}).first->second.atlas;
}

}  // namespace mazeHud::font

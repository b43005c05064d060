#define STB_TRUETYPE_IMPLEMENTATION
#include "client/draw/font.h"

#include <algorithm>
#include <map>

#include "client/draw/font_data.h"
#include "client/draw/texture.h"

namespace mazeHud::font {

namespace {

// The atlas as drawing reads it, and the handle that owns its texture.
struct CachedAtlas {
    Atlas atlas;
    gl::Texture texture;
    unsigned long long lastUse = 0;
};

CachedAtlas bake(bool bold, int pixelSize) {
    CachedAtlas cached;
    Atlas& baked = cached.atlas;
    baked.pixelSize = static_cast<float>(pixelSize);
    std::vector<unsigned char> bitmap(kAtlasSide * kAtlasSide);
    // A size too large for the bitmap leaves the glyphs that did not fit empty.
    stbtt_BakeFontBitmap(bold ? fontData::sourceSansSemibold : fontData::sourceSansRegular, 0, baked.pixelSize,
                         bitmap.data(), kAtlasSide, kAtlasSide, kFirstCodePoint, kGlyphCount, baked.glyphs.data());
    bitmap[kOpaqueTexel * kAtlasSide + kOpaqueTexel] = 255;

    cached.texture = gl::uploadTexture({gl::Channels::alpha}, kAtlasSide, kAtlasSide, bitmap.data());
    baked.texture = cached.texture.id();
    return cached;
}

}  // namespace

const Atlas& atlas(bool bold, int pixelSize) {
    // Map nodes never move, so a reference stays valid until its entry is
    // evicted, which takes kMaxCachedAtlases look-ups of other atlases. The
    // atlases serve the one OpenGL context, which lives as long as the
    // program: the cache is never destroyed, so that no texture is deleted
    // at exit after the context has gone with its textures.
    static std::map<int, CachedAtlas>& cache = *new std::map<int, CachedAtlas>;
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
        cache.erase(oldest);
    }
    CachedAtlas& added = cache.emplace(key, bake(bold, pixelSize)).first->second;
    added.lastUse = uses;
    return added.atlas;
}

}  // namespace mazeHud::font

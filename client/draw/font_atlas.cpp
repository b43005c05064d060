#define STB_TRUETYPE_IMPLEMENTATION
#include "client/draw/font.h"

#include <map>

#include <SDL_opengl.h>

#include "client/draw/font_data.h"

namespace mazeHud::font {

const Atlas& atlas(bool bold, int pixelSize) {
    // Atlases are never freed: their textures live as long as the context,
    // which lives as long as the program.
    static std::map<int, Atlas> cache;
    const int key = (bold ? 1 : 0) + 2 * pixelSize;
    if (auto found = cache.find(key); found != cache.end()) return found->second;

    Atlas baked;
    baked.pixelSize = static_cast<float>(pixelSize);
    std::vector<unsigned char> bitmap(kAtlasSide * kAtlasSide);
    // A size too large for the bitmap leaves the glyphs that did not fit empty.
    stbtt_BakeFontBitmap(bold ? fontData::sourceSansSemibold : fontData::sourceSansRegular, 0, baked.pixelSize,
                         bitmap.data(), kAtlasSide, kAtlasSide, kFirstCodePoint, kGlyphCount, baked.glyphs.data());

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, kAtlasSide, kAtlasSide, 0, GL_ALPHA, GL_UNSIGNED_BYTE, bitmap.data());
    baked.texture = texture;
    return cache.emplace(key, baked).first->second;
}

}  // namespace mazeHud::font

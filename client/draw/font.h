#pragma once
// Font atlases baked from the two embedded faces, and the decoding of UTF-8
// text into the code points an atlas holds (32 to 255).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include <stb_truetype.h>

namespace mazeHud::font {

constexpr int kFirstCodePoint = 32;
constexpr int kGlyphCount = 224;
constexpr int kAtlasSide = 512;
// Texel (kOpaqueTexel, kOpaqueTexel) of every atlas is fully opaque, so that
// untextured shapes can be drawn in the same draw as text, sampling it. No
// glyph reaches it, nor filters it in: baking starts at texel (1, 1) with
// the space, which has no pixels, and ends a row before the last column.
constexpr int kOpaqueTexel = 0;

// One baked face at one pixel size: a 512 x 512 one-channel alpha texture,
// holding the glyphs and the opaque texel, and the glyph records of code
// points 32 to 255 in order.
struct Atlas {
    std::uint32_t texture = 0;  // the name to bind; the atlas cache owns the texture
    float pixelSize = 0;
    std::array<stbtt_bakedchar, kGlyphCount> glyphs{};
};

// Atlas sizes are held to this range: a 512 x 512 bitmap holds no face much
// larger, and a size named by a server or a script must not make one bake
// for every number.
constexpr int kSmallestPixelSize = 1;
constexpr int kLargestPixelSize = 200;
// The cache keeps this many atlases (256 KiB of texture each); the least
// recently used one is dropped, and its texture deleted, to make room. It
// holds every size the GUI text uses (8 to 40 px in both faces) and the
// overlays' sizes together.
constexpr std::size_t kMaxCachedAtlases = 80;

// The atlas of the face (Semibold when bold, else Regular) at pixelSize held
// to 1..200, baked and uploaded on first use. The reference stays valid
// until kMaxCachedAtlases other atlases have been asked for. Main thread
// only, with the OpenGL context current.
const Atlas& atlas(bool bold, int pixelSize);

// One code point to draw and the count of bytes it came from.
struct Decoded {
    int codePoint;
    std::size_t length;
};

// The code point to draw for the UTF-8 text at byte `at` (< text.size()):
// bytes 32..127 as they are, a lead byte 0xC0..0xDF with the byte after it
// (whatever that is) as their code point when that lies in 32..255, and '?'
// for everything else (one per byte).
inline Decoded decodeAt(std::string_view text, std::size_t at) {
    constexpr int kUnknown = '?';
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0xC0 && byte <= 0xDF && at + 1 < text.size()) {
        const auto next = static_cast<unsigned char>(text[at + 1]);
        const int codePoint = ((byte & 0x1F) << 6) | (next & 0x3F);
        return {codePoint >= 32 && codePoint <= 255 ? codePoint : kUnknown, 2};
    }
    return {byte >= 32 && byte <= 127 ? static_cast<int>(byte) : kUnknown, 1};
}

// Hands each code point to draw for UTF-8 text, as decodeAt gives them, to
// emit(codePoint, start, length), with the bytes it came from.
template <typename Emit>
void decodeEach(std::string_view text, Emit&& emit) {
    for (std::size_t i = 0; i < text.size();) {
        const Decoded unit = decodeAt(text, i);
        emit(unit.codePoint, i, unit.length);
        i += unit.length;
    }
}

// The length of the shortest start of the text, cut between its code points,
// whose advances (advance(codePoint)) sum to more than maxWidth; the whole
// length when the text is no wider. That start holds all a space maxWidth
// wide can show of the text, the character crossing its edge included, and
// is found without decoding the rest of the text.
template <typename Advance>
std::size_t lengthPast(std::string_view text, double maxWidth, Advance&& advance) {
    double width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const Decoded unit = decodeAt(text, i);
        width += advance(unit.codePoint);
        i += unit.length;
        if (width > maxWidth) return i;
    }
    return text.size();
}

// The code points of decodeEach in order.
std::vector<int> decode(std::string_view text);

// One glyph's quad in screen pixels with its texture coordinates.
struct GlyphQuad {
    float x0, y0, x1, y1;
    float s0, t0, s1, t1;
};

// Lays the text's code points (as decodeEach gives them) out along a
// baseline from the pen position, handing each glyph's quad to emit; returns
// the pen position after the last glyph.
template <typename Emit>
float layoutGlyphs(const Atlas& atlas, float pen, float baseline, std::string_view text, Emit&& emit) {
    decodeEach(text, [&](int codePoint, std::size_t, std::size_t) {
        stbtt_aligned_quad q;
        stbtt_GetBakedQuad(atlas.glyphs.data(), kAtlasSide, kAtlasSide, codePoint - kFirstCodePoint, &pen,
                           &baseline, &q, 1);
        emit(GlyphQuad{q.x0, q.y0, q.x1, q.y1, q.s0, q.t0, q.s1, q.t1});
    });
    return pen;
}

}  // namespace mazeHud::font

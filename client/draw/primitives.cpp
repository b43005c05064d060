/*
 * Draws and measures the overlays' text from the atlas of its exact pixel size, and sets up the 2D
 * state they paint in. Text goes either to the shared glyph queue or into a paint batch; a layer's
 * end draws both. The measuring functions add up the same unscaled advances, so their widths agree
 * with each other.
 */
#include "client/draw/primitives.h"

#include <SDL_opengl.h>

#include "client/draw/font.h"

namespace mazeHud {

namespace {

const font::Atlas& atlasForSize(int pixelSize) {
    return font::atlas(pixelSize >= 16, pixelSize);
}

double advance(const font::Atlas& atlas, int codePoint) {
    return atlas.glyphs[codePoint - font::kFirstCodePoint].xadvance;
}

// The overlays' text colour, and where a text's baseline lies below its top.
constexpr float kTextRed = 0.93f, kTextGreen = 0.96f, kTextBlue = 1.0f;

// A 12 pixel text with its top at 100 has its baseline at 109.36.
float baselineBelow(double top, const font::Atlas& atlas) {
    return static_cast<float>(top) + 0.78f * atlas.pixelSize;
}

}  // namespace

void text(double x, double y, std::string_view text, int pixelSize) {
    const font::Atlas& atlas = atlasForSize(pixelSize);
    const GlyphColour colour{kTextRed, kTextGreen, kTextBlue, static_cast<float>(alphaScale)};
    const float baseline = baselineBelow(y, atlas);
    glyphBatch().add(atlas.texture, colour, [&](auto&& add) {
        font::layoutGlyphs(atlas, static_cast<float>(x), baseline, text, add);
    });
}

// Alpha is passed as 1 because the batch multiplies in alphaScale itself; the queued version above
// has to do so on its own.
void text(guiclient::PaintBatch& batch, double x, double y, std::string_view text, int pixelSize) {
    const font::Atlas& atlas = atlasForSize(pixelSize);
    batch.textOnPixels(atlas, static_cast<float>(x), baselineBelow(y, atlas), text,
                       {kTextRed, kTextGreen, kTextBlue, 1});
}

double textWidth(std::string_view text, int pixelSize) {
    const font::Atlas& atlas = atlasForSize(pixelSize);
    double width = 0;
    font::decodeEach(text, [&](int codePoint, std::size_t, std::size_t) { width += advance(atlas, codePoint); });
    return width;
}

std::string_view cutPast(std::string_view text, double maxWidth, int pixelSize) {
    const font::Atlas& atlas = atlasForSize(pixelSize);
    const auto advanceOf = [&atlas](int codePoint) { return advance(atlas, codePoint); };
    return text.substr(0, font::lengthPast(text, maxWidth, advanceOf));
}

std::vector<double> prefixWidths(std::string_view text, int pixelSize) {
    const font::Atlas& atlas = atlasForSize(pixelSize);
    // Element 0 stays 0, which is also the whole answer for an empty text.
    std::vector<double> widths(text.size() + 1, 0.0);
    double width = 0;
    font::decodeEach(text, [&](int codePoint, std::size_t start, std::size_t length) {
        // A start that ends inside this character decodes its first bytes on their own.
        for (std::size_t cut = 1; cut < length; ++cut) {
            double partial = width;
            for (int alone : font::decode(text.substr(start, cut))) partial += advance(atlas, alone);
            widths[start + cut] = partial;
        }
        // Only whole characters add to the running width. For a two-byte character at byte 3,
        // element 4 holds the partial width and element 5 the full one.
        width += advance(atlas, codePoint);
        widths[start + length] = width;
    });
    return widths;
}

Layer2D::Layer2D(int width, int height) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom is height and top is 0, which makes y run downwards.
    glOrtho(0, width, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

Layer2D::~Layer2D() {
    batch().draw();
    // Drawing the batch flushes queued text only if the batch holds triangles, so this call covers
    // a layer with nothing painted.
    flushText();
}

guiclient::PaintBatch& Layer2D::batch() const {
    static guiclient::PaintBatch shared;
    return shared;
}

}  // namespace mazeHud

/*
 * Measures and draws single lines of text with glyphs from a baked atlas, scaled to the size asked
 * for. A pen pairs an atlas baked at a whole pixel size with the factor that makes up the
 * difference. Measuring and drawing add up the same scaled advances, so a measured width matches
 * how far the drawn text moves on.
 */
#include "client/gui/pen.h"

#include <algorithm>
#include <cmath>

#include <SDL_opengl.h>

#include "client/draw/primitives.h"

namespace guiclient {

double advance(const Pen& pen, int codePoint) {
    return pen.atlas->glyphs[codePoint - mazeHud::font::kFirstCodePoint].xadvance * pen.scale;
}

double Pen::width(std::string_view text) const {
    double sum = 0;
    mazeHud::font::decodeEach(text, [&](int codePoint, std::size_t, std::size_t) { sum += advance(*this, codePoint); });
    return sum;
}

// The result is a view into the given text and must not outlive its bytes.
std::string_view cutPast(const Pen& pen, std::string_view text, double maxWidth) {
    return text.substr(
        0, mazeHud::font::lengthPast(text, maxWidth, [&pen](int codePoint) { return advance(pen, codePoint); }));
}

Pen penFor(bool bold, double size) {
    // Held before the conversion, so that no size converts out of range.
    const double held = std::isnan(size) ? kSmallestAtlasSize
                                         : std::clamp(size, double(kSmallestAtlasSize), double(kLargestAtlasSize));
    const double rounded = std::round(held);
    const int pixels = static_cast<int>(rounded);
    // The factor uses the size as asked, not the held one: 12.4 takes the 12 pixel atlas at about
    // 1.033, and a size beyond the largest atlas stretches that atlas.
    return {&mazeHud::font::atlas(bold, pixels), size / pixels};
}

void drawString(const Pen& pen, double x, double baselineY, std::string_view text, double r, double g, double b,
                double a) {
    drawStrings(pen, {TextRun{x, baselineY, text}}, r, g, b, a);
}

// All runs go into one batch of quads, so they share the pen's texture and one colour.
void drawStrings(const Pen& pen, const std::vector<TextRun>& runs, double r, double g, double b, double a) {
    constexpr double kSide = mazeHud::font::kAtlasSide;
    mazeHud::flushText();  // text queued earlier lies beneath
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, pen.atlas->texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4d(r, g, b, a * mazeHud::alphaScale);
    glBegin(GL_QUADS);
    for (const TextRun& run : runs) {
        double penX = run.x;
        mazeHud::font::decodeEach(run.text, [&](int codePoint, std::size_t, std::size_t) {
            const stbtt_bakedchar& glyph = pen.atlas->glyphs[codePoint - mazeHud::font::kFirstCodePoint];
            const double left = penX + glyph.xoff * pen.scale;
            const double top = run.baselineY + glyph.yoff * pen.scale;
            const double right = left + (glyph.x1 - glyph.x0) * pen.scale;
            const double bottom = top + (glyph.y1 - glyph.y0) * pen.scale;
            // Glyph boxes are in atlas texels; dividing by the side gives coordinates from 0 to 1.
            glTexCoord2d(glyph.x0 / kSide, glyph.y0 / kSide);
            glVertex2d(left, top);
            glTexCoord2d(glyph.x1 / kSide, glyph.y0 / kSide);
            glVertex2d(right, top);
            glTexCoord2d(glyph.x1 / kSide, glyph.y1 / kSide);
            glVertex2d(right, bottom);
            glTexCoord2d(glyph.x0 / kSide, glyph.y1 / kSide);
            glVertex2d(left, bottom);
            penX += glyph.xadvance * pen.scale;
        });
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

}  // namespace guiclient

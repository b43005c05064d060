#include "client/draw/primitives.h"

#include <SDL_opengl.h>

#include "client/draw/font.h"

namespace mazeHud {

double alphaScale = 1.0;

namespace {

const font::Atlas& atlasForSize(int pixelSize) {
    return font::atlas(pixelSize >= 16, pixelSize);
}

double advance(const font::Atlas& atlas, int codePoint) {
    return atlas.glyphs[codePoint - font::kFirstCodePoint].xadvance;
}

}  // namespace

void text(double x, double y, std::string_view text, int pixelSize) {
    const font::Atlas& atlas = atlasForSize(pixelSize);
    glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, atlas.texture);
    glColor4d(0.93, 0.96, 1.0, alphaScale);

    const float baseline = static_cast<float>(y) + 0.78f * atlas.pixelSize;
    glBegin(GL_QUADS);
    font::layoutGlyphs(atlas, static_cast<float>(x), baseline, font::decode(text), [](const font::GlyphQuad& q) {
        glTexCoord2f(q.s0, q.t0);
        glVertex2f(q.x0, q.y0);
        glTexCoord2f(q.s1, q.t0);
        glVertex2f(q.x1, q.y0);
        glTexCoord2f(q.s1, q.t1);
        glVertex2f(q.x1, q.y1);
        glTexCoord2f(q.s0, q.t1);
        glVertex2f(q.x0, q.y1);
    });
    glEnd();
    glPopAttrib();
}

double textWidth(std::string_view text, int pixelSize) {
    const font::Atlas& atlas = atlasForSize(pixelSize);
    double width = 0;
    for (int codePoint : font::decode(text)) width += advance(atlas, codePoint);
    return width;
}

std::vector<double> prefixWidths(std::string_view text, int pixelSize) {
    const font::Atlas& atlas = atlasForSize(pixelSize);
    std::vector<double> widths(text.size() + 1, 0.0);
    double width = 0;
    font::decodeEach(text, [&](int codePoint, std::size_t start, std::size_t length) {
        // A start that ends inside this character decodes its first bytes on their own.
        for (std::size_t cut = 1; cut < length; ++cut) {
            double partial = width;
            for (int alone : font::decode(text.substr(start, cut))) partial += advance(atlas, alone);
            widths[start + cut] = partial;
        }
        width += advance(atlas, codePoint);
        widths[start + length] = width;
    });
    return widths;
}

void rectangle(double x, double y, double width, double height, double r, double g, double b, double a) {
    glColor4d(r, g, b, a * alphaScale);
    glBegin(GL_QUADS);
    glVertex2d(x, y);
    glVertex2d(x + width, y);
    glVertex2d(x + width, y + height);
    glVertex2d(x, y + height);
    glEnd();
}

}  // namespace mazeHud

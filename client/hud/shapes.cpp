#include "client/hud/shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <SDL_opengl.h>

#include "client/draw/outline.h"
#include "client/draw/paint_batch.h"
#include "client/draw/primitives.h"
#include "client/hud/wrap_chat.h"

namespace social {

namespace {

constexpr int kDiscSegments = 24;

}  // namespace

void roundedBox(double x, double y, double w, double h, double radius, double r, double g, double b, double a) {
    guiclient::fillPath(guiclient::roundedPath(x, y, w, h, radius), x + w / 2, y + h / 2, r, g, b, a);
}

void circle(double cx, double cy, double r, double red, double green, double blue, double alpha) {
    glColor4d(red, green, blue, alpha * mazeHud::alphaScale);
    const mazeHud::Immediate fan(GL_TRIANGLE_FAN);
    glVertex2d(cx, cy);
    for (int k = 0; k <= kDiscSegments; ++k) {
        const double angle = k * 2 * std::numbers::pi / kDiscSegments;
        glVertex2d(cx + r * std::cos(angle), cy + r * std::sin(angle));
    }
}

void picture(const gl::Texture& texture, double x, double y, double w, double h, double radius) {
    if (!texture) return;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture.id());
    glColor4d(1, 1, 1, mazeHud::alphaScale);
    if (radius > 0) {
        const mazeHud::Immediate polygon(GL_POLYGON);
        for (const auto& [px, py] : guiclient::roundedPath(x, y, w, h, radius)) {
            glTexCoord2d((px - x) / w, 1 - (py - y) / h);
            glVertex2d(px, py);
        }
    } else {
        const mazeHud::Immediate quad(GL_QUADS);
        glTexCoord2d(0, 1);
        glVertex2d(x, y);
        glTexCoord2d(1, 1);
        glVertex2d(x + w, y);
        glTexCoord2d(1, 0);
        glVertex2d(x + w, y + h);
        glTexCoord2d(0, 0);
        glVertex2d(x, y + h);
    }
    glDisable(GL_TEXTURE_2D);
}

void friendIcon(double x, double y) {
    constexpr double r = 0.43, g = 0.81, b = 1;
    guiclient::fillPath(guiclient::roundedPath(x, y + 9, 15, 6, 2.5), x + 7.5, y + 12, r, g, b, 1);
    circle(x + 4.5, y + 5, 3, r, g, b, 1);
    circle(x + 11.5, y + 5, 2.5, r, g, b, 1);
}

std::string_view cutToFit(std::string_view text, double maxWidth, TextStyle style) {
    // Every start longer than the one that first passes maxWidth is wider
    // still, so the rest of a long text is never measured.
    text = mazeHud::cutPast(text, maxWidth, styleSize(style));
    if (text.size() < 2) return text;
    const std::vector<double> widths = mazeHud::prefixWidths(text, styleSize(style));
    std::size_t length = text.size();
    while (length >= 2 && widths[length] > maxWidth) --length;
    return text.substr(0, length);
}

void styledText(double x, double y, std::string_view text, TextStyle style) {
    mazeHud::text(x, y, text, styleSize(style));
}

double styledWidth(std::string_view text, TextStyle style) {
    return mazeHud::textWidth(text, styleSize(style));
}

}  // namespace social

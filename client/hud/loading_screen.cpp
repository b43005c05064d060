#include "client/hud/loading_screen.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <SDL_opengl.h>

#include "client/draw/font.h"
#include "client/draw/paint_batch.h"
#include "client/draw/pen.h"
#include "client/draw/primitives.h"
#include "client/hud/shapes.h"

namespace loading {

namespace {

constexpr double kLogoSide = 56;
constexpr guiclient::PaintColour kBlue{0.25, 0.5, 0.95, 1};

guiclient::Pen pen(bool bold, int size) {
    return {&mazeHud::font::atlas(bold, size), 1};
}

// The text centred on cx; a text wider than the window (w) shows its start,
// and the rest of it is never measured.
void centred(guiclient::PaintBatch& batch, const guiclient::Pen& pen, double cx, double baseline,
             std::string_view text, int w, const guiclient::PaintColour& colour) {
    const std::string_view shown = guiclient::cutPast(pen, text, w);
    batch.text(pen, cx - pen.width(shown) / 2, baseline, shown, colour);
}

// The spinning logo centred on cx, `width` wide (negative while its back is
// turned), or a blue square in its place until the picture is there.
void drawLogo(guiclient::PaintBatch& batch, const gl::Texture& logo, double cx, double y, double width) {
    if (!logo) {
        const double side = std::abs(width);
        batch.rectangle(cx - side / 2, y, side, kLogoSide, kBlue);
        return;
    }
    social::picture(batch, logo, cx - width / 2, y, width, kLogoSide, 0);
}

}  // namespace

Layout layout(int w, int h) {
    Layout l;
    l.cx = w / 2.0;
    const double g = w - 80.0;
    l.pictureW = g >= 480 ? 480 : g;
    l.pictureH = g >= 480 ? 270 : g * 9 / 16;
    l.pictureX = l.cx - l.pictureW / 2;
    l.pictureY = std::max(h / 2.0 - 250, 24.0);
    const double below = l.pictureY + l.pictureH + 28;
    l.titleBaseline = below + 24;
    l.creatorBaseline = below + 52;
    l.logoY = below + 92;
    l.barW = std::min(g, 320.0);
    l.barX = l.cx - l.barW / 2;
    l.barY = l.logoY + 84;
    l.statusBaseline = l.barY + 32;
    return l;
}

double logoWidth(double spin) {
    return kLogoSide * std::cos(3.2 * spin);
}

void Screen::draw(int w, int h) const {
    if (gone()) return;
    {
        const mazeHud::Layer2D layer(w, h);
        guiclient::PaintBatch& batch = layer.batch();
        const double a = fading ? fade : 1;
        const mazeHud::Opacity faded(a);

        batch.rectangle(0, 0, w, h, {0.055, 0.067, 0.09, 1});
        if (!started) {
            constexpr std::string_view connecting = "Connecting to the game...";
            mazeHud::text(batch, (w - mazeHud::textWidth(connecting, 24)) / 2, h / 2, connecting, 24);
        } else {
            const Layout l = layout(w, h);
            if (thumbnail)
                social::picture(batch, thumbnail, l.pictureX, l.pictureY, l.pictureW, l.pictureH, 0);
            else
                batch.rectangle(l.pictureX, l.pictureY, l.pictureW, l.pictureH, {0.11, 0.13, 0.17, 1});
            // The game's texts carry the opacity in their colour as well as
            // in the layer's: they fade out ahead of the rest of the screen.
            const guiclient::PaintColour muted{0.62, 0.68, 0.78, a};
            centred(batch, pen(true, 30), l.cx, l.titleBaseline, gameName.empty() ? "Zandrel" : gameName, w,
                    {0.95, 0.97, 1, a});
            if (!creator.empty()) {
                const guiclient::Pen creatorPen = pen(true, 18);
                const std::string byCreator = "by " + std::string(guiclient::cutPast(creatorPen, creator, w));
                centred(batch, creatorPen, l.cx, l.creatorBaseline, byCreator, w, muted);
            }
            drawLogo(batch, logo, l.cx, l.logoY, logoWidth(spin));
            batch.rectangle(l.barX, l.barY, l.barW, 6, {0.16, 0.19, 0.25, 1});
            batch.rectangle(l.barX, l.barY, l.barW * progress, 6, kBlue);
            centred(batch, pen(false, 14), l.cx, l.statusBaseline, status + "...", w, muted);
        }
    }
    glEnable(GL_DEPTH_TEST);
}

}  // namespace loading

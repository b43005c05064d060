/*
 * Paints the maze mode's overlay from its arguments alone, keeping nothing between frames. The top
 * panel appears in every mode, while the lower part depends on the mode name: crosshair and lives
 * for "maze", a key hint for "lobby", nothing for others. Small pure helpers work out the panel's
 * place, the title and the bar's fill, and draw() combines them.
 */
#include "client/hud/maze_hud.h"

#include <algorithm>

#include <SDL_opengl.h>

#include "client/draw/primitives.h"

namespace mazeHud {

namespace {

constexpr guiclient::PaintColour kPanel{0.025, 0.032, 0.055, 0.92};

// The order of the tests is the priority: with ending and escape both set, ending wins, and either
// one hides the mode. "maze" has no test of its own and falls through to the last text, as does an
// unknown mode. Each text ends in a space because titleLine() appends the number directly.
std::string_view phase(std::string_view mode, bool escape, bool ending, bool spectating) {
    if (ending) return "SIGUIENTE EN ";
    if (escape) return "BUS SALE EN ";
    if (mode == "bus") return "LLEGADA EN ";
    if (mode == "escaped") return "A SALVO ";
    if (mode == "lobby") return spectating ? "ESPECTADOR " : "LOBBY ";
    return "SALIDA ";
}

// A life box: red while the life remains, dark once it is lost.
void life(guiclient::PaintBatch& batch, double x, double y, bool lost) {
    if (lost) batch.rectangle(x, y, 19, 14, {0.22, 0.2, 0.31, 1});
    else batch.rectangle(x, y, 19, 14, {0.92, 0.2, 0.31, 1});
}

}  // namespace

TopPanel topPanel(int w) {
    const int width = std::min(w - 24, 400);
    return {(w - width) / 2, width};
}

std::string titleLine(std::string_view mode, int round, int countdown, bool escape, bool ending, bool spectating) {
    std::string line = "RONDA " + std::to_string(round) + " - ";
    line += phase(mode, escape, ending, spectating);
    line += std::to_string(countdown) + " S";
    return line;
}

// The cast keeps the division out of integers: 80 gives 0.5 instead of 0. Values above 160 stay at
// a full bar, negative ones at an empty one.
double shadowFill(int boss) {
    return std::clamp(static_cast<double>(boss) / kFullShadow, 0.0, 1.0);
}

void draw(int w, int h, std::string_view mode, int round, int countdown, bool escape, bool ending, int boss,
          int hits, bool spectating, bool marker) {
    {
        const Layer2D layer(w, h);
        guiclient::PaintBatch& batch = layer.batch();

        const TopPanel top = topPanel(w);
        batch.rectangle(top.x, 16, top.width, 68, kPanel);
        text(batch, top.x + 10, 25, titleLine(mode, round, countdown, escape, ending, spectating), 16);
        text(batch, top.x + 10, 49, boss > 0 ? "SOMBRA" : "SOMBRA VENCIDA", 12);
        const double track = top.width - 20;
        batch.rectangle(top.x + 10, 64, track, 8, {0.22, 0.15, 0.22, 1});
        batch.rectangle(top.x + 10, 64, track * shadowFill(boss), 8, {0.88, 0.15, 0.28, 1});

        if (mode == "maze") {
            const int cx = w / 2, cy = h / 2;
            const double green = marker ? 0.75 : 1, blue = marker ? 0.3 : 1;
            batch.rectangle(cx - 9, cy - 1, 18, 2, {1, green, blue, 0.82});
            batch.rectangle(cx - 1, cy - 9, 2, 18, {1, green, blue, 0.82});
            batch.rectangle(18, h - 65, 285, 45, kPanel);
            text(batch, 28, h - 57, "VIDA", 16);
            // Lives go dark from the left: one hit darkens this box, a second one the next.
            life(batch, 85, h - 57, hits > 0);
            life(batch, 109, h - 57, hits > 1);
            text(batch, 28, h - 35, "CLIC IZQ O F - DISPARAR", 12);
        } else if (mode == "lobby") {
            batch.rectangle(18, h - 45, 235, 26, kPanel);
            text(batch, 28, h - 36, "E - CAMBIAR ESPECTADOR", 12);
        }
    }
    // Outside the block, so the layer's destructor has already run and this call has the last word
    // on blending.
    glDisable(GL_BLEND);
}

}  // namespace mazeHud

#include "client/hud/maze_hud.h"

#include <algorithm>

#include <SDL_opengl.h>

#include "client/draw/primitives.h"

namespace mazeHud {

namespace {

constexpr double kPanel[4] = {0.025, 0.032, 0.055, 0.92};

void panel(double x, double y, double width, double height) {
    rectangle(x, y, width, height, kPanel[0], kPanel[1], kPanel[2], kPanel[3]);
}

std::string_view phase(std::string_view mode, bool escape, bool ending, bool spectating) {
    if (ending) return "SIGUIENTE EN ";
    if (escape) return "BUS SALE EN ";
    if (mode == "bus") return "LLEGADA EN ";
    if (mode == "escaped") return "A SALVO ";
    if (mode == "lobby") return spectating ? "ESPECTADOR " : "LOBBY ";
    return "SALIDA ";
}

// A life box: red while the life remains, dark once it is lost.
void life(double x, double y, bool lost) {
    if (lost) rectangle(x, y, 19, 14, 0.22, 0.2, 0.31, 1);
    else rectangle(x, y, 19, 14, 0.92, 0.2, 0.31, 1);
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

double shadowFill(int boss) {
    return std::clamp(static_cast<double>(boss) / kFullShadow, 0.0, 1.0);
}

void draw(int w, int h, std::string_view mode, int round, int countdown, bool escape, bool ending, int boss,
          int hits, bool spectating, bool marker) {
    const Layer2D layer(w, h);

    const TopPanel top = topPanel(w);
    panel(top.x, 16, top.width, 68);
    text(top.x + 10, 25, titleLine(mode, round, countdown, escape, ending, spectating), 16);
    text(top.x + 10, 49, boss > 0 ? "SOMBRA" : "SOMBRA VENCIDA", 12);
    const double track = top.width - 20;
    rectangle(top.x + 10, 64, track, 8, 0.22, 0.15, 0.22, 1);
    rectangle(top.x + 10, 64, track * shadowFill(boss), 8, 0.88, 0.15, 0.28, 1);

    if (mode == "maze") {
        const int cx = w / 2, cy = h / 2;
        const double green = marker ? 0.75 : 1, blue = marker ? 0.3 : 1;
        rectangle(cx - 9, cy - 1, 18, 2, 1, green, blue, 0.82);
        rectangle(cx - 1, cy - 9, 2, 18, 1, green, blue, 0.82);
        panel(18, h - 65, 285, 45);
        text(28, h - 57, "VIDA", 16);
        life(85, h - 57, hits > 0);
        life(109, h - 57, hits > 1);
        text(28, h - 35, "CLIC IZQ O F - DISPARAR", 12);
    } else if (mode == "lobby") {
        panel(18, h - 45, 235, 26);
        text(28, h - 36, "E - CAMBIAR ESPECTADOR", 12);
    }
    glDisable(GL_BLEND);
}

}  // namespace mazeHud

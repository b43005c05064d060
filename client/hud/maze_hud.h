#pragma once
// The HUD of the built-in maze game mode: a top panel with the round, the
// phase and its countdown and the shadow's health bar; in the maze itself a
// crosshair, the player's two lives and the key hint; in the lobby the hint
// for switching the spectated player. Its texts are Spanish, as the mode's
// players read them. Everything it shows comes in through its arguments.
#include <string>
#include <string_view>

namespace mazeHud {

// The shadow's health that fills its bar.
constexpr int kFullShadow = 160;

// The top panel's left edge and width in a window `w` wide.
struct TopPanel {
    int x = 0;
    int width = 0;
};
TopPanel topPanel(int w);

// The panel's title, such as "RONDA 3 - SALIDA 42 S": the round, the phase
// (the first that applies of ending, escape, the modes "bus", "escaped" and
// "lobby", else the way out) and its countdown.
std::string titleLine(std::string_view mode, int round, int countdown, bool escape, bool ending, bool spectating);

// The filled part of the shadow's bar, 0 to 1.
double shadowFill(int boss);

// Draws the HUD over a w x h window with its own 2D projection; blending is
// off afterwards, depth test, texturing and culling stay off. Mode names
// match only as whole, exact strings. marker turns the crosshair orange.
void draw(int w, int h, std::string_view mode, int round, int countdown, bool escape, bool ending, int boss,
          int hits, bool spectating, bool marker);

}  // namespace mazeHud

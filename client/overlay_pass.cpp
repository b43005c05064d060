/*
 * Draws the 2D layers over the finished world. drawChatBubbles takes the world pass's matrices,
 * projects the speakers' heads by hand and draws at their depth. drawOverlayPass paints the screen
 * GUI, the social overlay, the crosshair and the tool bar in one layer, later ones over earlier
 * ones. The maze HUD is a separate call that draws nothing without an active mode.
 */
#include "client/overlay_pass.h"

#include <algorithm>
#include <array>

#include <SDL_opengl.h>

#include "client/draw/primitives.h"
#include "client/hud/maze_hud.h"

namespace {

// The top of a speaker's head and hats, a little above it; false when the
// part is no live, visible head.
bool bubbleAnchor(const DrawPart& head, const std::vector<DrawPart>& parts, zan::Vec3& anchor) {
    if (!head.hasYaw || head.name != "Head" || head.hp <= 0 || head.transparency >= 1) return false;
    // A head at height 5 and 1 tall has its top at 5.5; a hat at 5.6 and 0.8 tall raises that to
    // 6, and the anchor lands at 6.75.
    double top = head.position.y + 0.5 * head.size.y;
    for (const DrawPart& part : parts) {
        if (part.hasYaw && part.model == head.model && part.name.starts_with("Hat "))
            top = std::max(top, part.position.y + 0.5 * part.size.y);
    }
    anchor = {head.position.x, top + 0.75, head.position.z};
    return true;
}

}  // namespace

void drawChatBubbles(const social::Hud& hud, const std::vector<DrawPart>& parts, const FrameClock& frame) {
    if (hud.bubbles.empty()) return;
    std::array<double, 16> m{}, p{};
    // Read before the layer is made, while the world's matrices are still current.
    glGetDoublev(GL_MODELVIEW_MATRIX, m.data());
    glGetDoublev(GL_PROJECTION_MATRIX, p.data());
    const mazeHud::Layer2D layer(frame.width, frame.height);
    guiclient::PaintBatch& batch = layer.batch();
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    for (const DrawPart& part : parts) {
        const auto speaker = hud.bubbles.find(part.model);
        zan::Vec3 a;
        if (speaker == hud.bubbles.end() || !bubbleAnchor(part, parts, a)) continue;
        const double ex = m[0] * a.x + m[4] * a.y + m[8] * a.z + m[12];
        const double ey = m[1] * a.x + m[5] * a.y + m[9] * a.z + m[13];
        const double ez = m[2] * a.x + m[6] * a.y + m[10] * a.z + m[14];
        // The camera looks along negative z, so this keeps heads 0.3 to 65 in front of it and the
        // divisions below away from zero.
        if (ez < -65 || ez > -0.3) continue;
        // Perspective divide by -ez, then from -1..1 to pixels: with ex 2, ez -10, p[0] 1 and
        // width 1000, sx is 600.
        const double sx = (1 - ex * p[0] / ez) * frame.width * 0.5;
        const double sy = (1 + ey * p[5] / ez) * frame.height * 0.5;
        glPushMatrix();
        // The offset is the head's normalized depth with its sign turned.
        glTranslated(0, 0, (p[10] * ez + p[14]) / ez);
        hud.drawBubbles(batch, speaker->second, sx, sy, frame.now);
        glPopMatrix();
    }
    glDepthMask(GL_TRUE);
}

bool showsCrosshair(bool mouseLocked, const MazeRound& maze) {
    return mouseLocked && !maze.playing();
}

void drawMazeHud(const MazeRound& maze, const FrameClock& frame, const Controls& controls) {
    if (!maze.active()) return;
    mazeHud::draw(frame.width, frame.height, maze.mode, maze.round, maze.countdown, maze.escape, maze.ending,
                  maze.boss, maze.hits, maze.spectating(), frame.now < controls.nextFireTime);
}

void drawOverlayPass(const FrameClock& frame, bool mouseLocked, const MazeRound& maze,
                     const std::vector<ToolSlot>& tools, guiclient::Gui& gui, social::Hud& hud,
                     const std::string& ownName) {
    const int width = frame.width, height = frame.height;
    {
        const mazeHud::Layer2D layer(width, height);
        gui.drawScreen(width, height, frame.now);
        hud.draw(width, height, frame.now, ownName);
        if (showsCrosshair(mouseLocked, maze))
            layer.batch().rectangle(width / 2 - 2, height / 2 - 2, 4, 4, {1, 1, 1, 0.85});
        if (!tools.empty()) drawToolBar(tools, width, height);
    }
    glEnable(GL_DEPTH_TEST);
}

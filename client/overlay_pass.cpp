#include "client/overlay_pass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include <SDL_opengl.h>

#include "client/draw/primitives.h"
#include "client/hud/maze_hud.h"
#include "gui/hit_test.h"

namespace {

// The top of a speaker's head and hats, a little above it; false when the
// part is no live, visible head.
bool bubbleAnchor(const DrawPart& head, const std::vector<DrawPart>& parts, zan::Vec3& anchor) {
    if (!head.hasYaw || head.name != "Head" || head.hp <= 0 || head.transparency >= 1) return false;
    double top = head.position.y + 0.5 * head.size.y;
    for (const DrawPart& part : parts) {
        if (part.hasYaw && part.model == head.model && part.name.starts_with("Hat "))
            top = std::max(top, part.position.y + 0.5 * part.size.y);
    }
    anchor = {head.position.x, top + 0.75, head.position.z};
    return true;
}

// One axis of a clip as the start and length, in whole pixels, that the
// scissor takes. The layout's numbers come from a server or a script and may
// lie far outside any window, or be no number, and converting such a double
// to int is undefined: the span is first cut to a range beyond every
// drawable that the GL still takes as it is (nothing for no number). Spans
// within it convert as they are, each truncated.
struct ScissorSpan {
    int start, length;
};

ScissorSpan scissorSpan(double start, double length) {
    constexpr double kLimit = 1 << 15;
    if (std::isnan(start) || std::isnan(length)) return {0, 0};
    if (start < -kLimit) {
        length -= -kLimit - start;  // no number for infinite start and length
        start = -kLimit;
    }
    start = std::min(start, kLimit);
    length = std::isnan(length) ? 0 : std::clamp(length, 0.0, 2 * kLimit);
    return {static_cast<int>(start), static_cast<int>(length)};
}

}  // namespace

void drawChatBubbles(const social::Hud& hud, const std::vector<DrawPart>& parts, const FrameClock& frame) {
    if (hud.bubbles.empty()) return;
    std::array<double, 16> m{}, p{};
    glGetDoublev(GL_MODELVIEW_MATRIX, m.data());
    glGetDoublev(GL_PROJECTION_MATRIX, p.data());
    const mazeHud::Layer2D layer(frame.width, frame.height);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    for (const DrawPart& part : parts) {
        const auto speaker = hud.bubbles.find(part.model);
        zan::Vec3 a;
        if (speaker == hud.bubbles.end() || !bubbleAnchor(part, parts, a)) continue;
        const double ex = m[0] * a.x + m[4] * a.y + m[8] * a.z + m[12];
        const double ey = m[1] * a.x + m[5] * a.y + m[9] * a.z + m[13];
        const double ez = m[2] * a.x + m[6] * a.y + m[10] * a.z + m[14];
        if (ez < -65 || ez > -0.3) continue;
        const double sx = (1 - ex * p[0] / ez) * frame.width * 0.5;
        const double sy = (1 + ey * p[5] / ez) * frame.height * 0.5;
        glPushMatrix();
        glTranslated(0, 0, (p[10] * ez + p[14]) / ez);
        hud.drawBubbles(speaker->second, sx, sy, frame.now);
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

void drawScreenGui(guiclient::Gui& gui, const FrameClock& frame) {
    if (!gui.playerGui) return;
    gui.clock = frame.now;
    const mazeHud::Layer2D layer(frame.width, frame.height);
    std::shared_ptr<zan::Instance> hot;
    for (const auto& inst : gui.hovered)
        if (zan::gui::isInteractive(inst)) {
            hot = inst;
            break;
        }
    guiclient::PaintBatch& batch = gui.screenBatch;
    for (const zan::gui::Item& item : gui.items) {
        if (item.clipped) {
            const ScissorSpan x = scissorSpan(item.clipX, item.clipW);
            const ScissorSpan y = scissorSpan(frame.height - item.clipY - item.clipH, item.clipH);
            batch.setScissor({true, x.start, y.start, x.length, y.length});
        } else {
            batch.setScissor({});
        }
        gui.drawItem(batch, item, hot, guiclient::shownArea(item, frame.width, frame.height));
    }
    batch.draw();
    glDisable(GL_SCISSOR_TEST);
}

void drawOverlayPass(const FrameClock& frame, bool mouseLocked, const MazeRound& maze,
                     const std::vector<ToolSlot>& tools, guiclient::Gui& gui, social::Hud& hud,
                     const std::string& ownName) {
    const int width = frame.width, height = frame.height;
    const mazeHud::Layer2D layer(width, height);
    drawScreenGui(gui, frame);
    hud.draw(width, height, frame.now, ownName);
    if (showsCrosshair(mouseLocked, maze)) mazeHud::rectangle(width / 2 - 2, height / 2 - 2, 4, 4, 1, 1, 1, 0.85);
    if (!tools.empty()) drawToolBar(tools, width, height);
    glEnable(GL_DEPTH_TEST);
}

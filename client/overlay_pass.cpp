#include "client/overlay_pass.h"

#include <algorithm>
#include <memory>

#include <SDL_opengl.h>

#include "client/draw/primitives.h"
#include "gui/hit_test.h"

namespace {

// Pixel coordinates with y downwards, blending on, no texturing or culling.
void begin2D(int width, int height) {
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

}  // namespace

bool showsCrosshair(bool mouseLocked, const MazeRound& maze) {
    return mouseLocked && !maze.playing();
}

void drawScreenGui(guiclient::Gui& gui, const FrameClock& frame) {
    if (!gui.playerGui) return;
    gui.clock = frame.now;
    begin2D(frame.width, frame.height);
    glDisable(GL_DEPTH_TEST);
    std::shared_ptr<zan::Instance> hot;
    for (const auto& inst : gui.hovered)
        if (zan::gui::isInteractive(inst)) {
            hot = inst;
            break;
        }
    for (const zan::gui::Item& item : gui.items) {
        if (item.clipped) {
            // The clip is held within the layout's lengths, so each side fits an int.
            glEnable(GL_SCISSOR_TEST);
            glScissor(static_cast<int>(item.clipX), static_cast<int>(frame.height - item.clipY - item.clipH),
                      std::max(0, static_cast<int>(item.clipW)), std::max(0, static_cast<int>(item.clipH)));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        gui.drawItem(item, hot);
    }
    glDisable(GL_SCISSOR_TEST);
}

void drawOverlayPass(const FrameClock& frame, bool mouseLocked, const MazeRound& maze,
                     const std::vector<ToolSlot>& tools, guiclient::Gui& gui) {
    const int width = frame.width, height = frame.height;
    begin2D(width, height);
    glDisable(GL_DEPTH_TEST);
    drawScreenGui(gui, frame);
    if (showsCrosshair(mouseLocked, maze)) mazeHud::rectangle(width / 2 - 2, height / 2 - 2, 4, 4, 1, 1, 1, 0.85);
    glEnable(GL_DEPTH_TEST);
    if (!tools.empty()) {
        glDisable(GL_DEPTH_TEST);
        drawToolBar(tools, width, height);
        glEnable(GL_DEPTH_TEST);
    }
    mazeHud::flushText();
}

#include "client/overlay_pass.h"

#include <SDL_opengl.h>

#include "client/draw/primitives.h"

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

void drawOverlayPass(const FrameClock& frame, bool mouseLocked, const MazeRound& maze,
                     const std::vector<ToolSlot>& tools) {
    const int width = frame.width, height = frame.height;
    begin2D(width, height);
    glDisable(GL_DEPTH_TEST);
    if (showsCrosshair(mouseLocked, maze)) mazeHud::rectangle(width / 2 - 2, height / 2 - 2, 4, 4, 1, 1, 1, 0.85);
    glEnable(GL_DEPTH_TEST);
    if (!tools.empty()) {
        glDisable(GL_DEPTH_TEST);
        drawToolBar(tools, width, height);
        glEnable(GL_DEPTH_TEST);
    }
    mazeHud::flushText();
}

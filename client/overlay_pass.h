#pragma once
// The frame's 2D overlay pass over the world, in drawable pixels with y
// downwards: the crosshair, then the tool bar.
#include <vector>

#include "client/frame_clock.h"
#include "client/maze_round.h"
#include "client/tool_bar.h"

// The crosshair marks the screen's centre while the mouse is locked for
// looking, outside the maze mode's own play (its HUD draws one of its own).
bool showsCrosshair(bool mouseLocked, const MazeRound& maze);

// Draws the pass; the world's depth test is on again afterwards.
void drawOverlayPass(const FrameClock& frame, bool mouseLocked, const MazeRound& maze,
                     const std::vector<ToolSlot>& tools);

#pragma once
// The frame's 2D overlay pass over the world, in drawable pixels with y
// downwards: the chat bubbles over the speakers' heads and the social
// overlay, then the crosshair and the tool bar.
#include <string>
#include <vector>

#include "client/frame_clock.h"
#include "client/hud/hud.h"
#include "client/maze_round.h"
#include "client/snapshot.h"
#include "client/tool_bar.h"

// Draws the chat bubbles above the heads of the speakers in view, at the
// depth of their heads so that nearer world geometry hides them, then the
// social overlay. Runs right after the world pass, whose matrices it reads.
void drawSocialPass(social::Hud& hud, const std::vector<DrawPart>& parts, const FrameClock& frame,
                    const std::string& ownName);

// The crosshair marks the screen's centre while the mouse is locked for
// looking, outside the maze mode's own play (its HUD draws one of its own).
bool showsCrosshair(bool mouseLocked, const MazeRound& maze);

// Draws the pass; the world's depth test is on again afterwards.
void drawOverlayPass(const FrameClock& frame, bool mouseLocked, const MazeRound& maze,
                     const std::vector<ToolSlot>& tools);

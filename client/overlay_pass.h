#pragma once
// The frame's 2D overlay pass over the world, in drawable pixels with y
// downwards: the chat bubbles over the speakers' heads, the screen GUI, the
// social overlay, then the crosshair and the tool bar, and the maze mode's
// HUD over them.
#include <string>
#include <vector>

#include "client/controls.h"
#include "client/frame_clock.h"
#include "client/gui/gui.h"
#include "client/hud/hud.h"
#include "client/tool_bar.h"
#include "client/world/maze_round.h"
#include "client/world/snapshot.h"

// Draws the chat bubbles above the heads of the speakers in view, at the
// depth of their heads so that nearer world geometry hides them. Runs right
// after the world pass, whose matrices it reads.
void drawChatBubbles(const social::Hud& hud, const std::vector<DrawPart>& parts, const FrameClock& frame);

// The crosshair marks the screen's centre while the mouse is locked for
// looking, outside the maze mode's own play (its HUD draws one of its own).
bool showsCrosshair(bool mouseLocked, const MazeRound& maze);

// The maze mode's HUD while a mode is set, its crosshair marked while the
// last shot is fresh (until the next one may go).
void drawMazeHud(const MazeRound& maze, const FrameClock& frame, const Controls& controls);

// Draws the pass; the world's depth test is on again afterwards. ownName
// marks the player's own row in the social overlay.
void drawOverlayPass(const FrameClock& frame, bool mouseLocked, const MazeRound& maze,
                     const std::vector<ToolSlot>& tools, guiclient::Gui& gui, social::Hud& hud,
                     const std::string& ownName);

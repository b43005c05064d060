#pragma once
// The frame's queue of fixed-colour text: text placed now, in whatever
// matrices, scissor and depth test are current, and drawn later in one draw
// per atlas texture and placement. Needs the OpenGL context current.
#include "client/draw/glyph_batch.h"

namespace mazeHud {

// The batch that text queues into, for pens with colours of their own.
GlyphBatch& glyphBatch();

// Draws the queued text of every caller now: one draw per atlas texture and
// placement (see GlyphBatch::draw).
void flushText();

}  // namespace mazeHud

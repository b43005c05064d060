#pragma once
// Glyph quads collected over a frame and drawn together: one vertex-array
// draw per atlas texture instead of one begin/end, state save and texture
// bind per line of text. The storage is kept from one drawing to the next, so
// a steady frame allocates nothing here.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "client/draw/font.h"

namespace mazeHud {

struct GlyphColour {
    float r, g, b, a;
};

class GlyphBatch {
public:
    // Queues one glyph quad of the atlas texture in the colour.
    void add(std::uint32_t texture, const font::GlyphQuad& quad, const GlyphColour& colour);

    // Draws every queued quad, one draw per texture in the order the textures
    // were first used, with 2D texturing and blending (source alpha, one minus
    // source alpha) in the modulate texture mode, in the projection, model-view
    // matrix and scissor current now; then empties the batch. The bound
    // texture stays the last atlas drawn; every other state is as before.
    void draw();

    bool empty() const { return active_ == 0; }

private:
    struct Vertex {
        float x, y, s, t;
        GlyphColour colour;
    };
    struct Run {
        std::uint32_t texture = 0;
        std::vector<Vertex> vertices;
    };
    // The first active_ runs hold quads, in the order their textures were
    // first queued; the rest are empty and kept for their storage.
    std::vector<Run> runs_;
    std::size_t active_ = 0;
};

}  // namespace mazeHud

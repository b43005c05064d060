#pragma once
// Glyph quads collected over a frame and drawn together: one vertex-array
// draw per atlas texture instead of one begin/end, state save and texture
// bind per line of text. The storage is kept from one drawing to the next, so
// a steady frame allocates nothing here; storage far beyond what the recent
// drawings used (a huge text shown once) is given back.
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
    // Queues glyph quads of the atlas texture in the colour: layout(add) is
    // to call add(quad) with each font::GlyphQuad.
    template <typename Layout>
    void add(std::uint32_t texture, const GlyphColour& colour, Layout&& layout) {
        // The run is taken on the first quad: a text without glyphs starts none.
        std::vector<Vertex>* vertices = nullptr;
        layout([this, texture, &vertices, &colour](const font::GlyphQuad& q) {
            if (!vertices) vertices = &runOf(texture).vertices;
            const std::size_t n = vertices->size();
            vertices->resize(n + 4);
            Vertex* v = vertices->data() + n;
            v[0] = {q.x0, q.y0, q.s0, q.t0, colour};
            v[1] = {q.x1, q.y0, q.s1, q.t0, colour};
            v[2] = {q.x1, q.y1, q.s1, q.t1, colour};
            v[3] = {q.x0, q.y1, q.s0, q.t1, colour};
        });
    }

    // Draws every queued quad, one draw per texture in the order the textures
    // were first used, with 2D texturing and blending (source alpha, one minus
    // source alpha) in the modulate texture mode, in the projection, model-view
    // matrix and scissor current now; then empties the batch. The bound
    // texture stays the last atlas drawn; every other state is as before.
    void draw();

    bool empty() const { return active_ == 0; }

    // Quads the batch has storage for, queued or not.
    std::size_t storedQuads() const;

    // Storage of up to this many quads per texture is always kept.
    static constexpr std::size_t kAlwaysKeptQuads = 4096;
    // Draws over which the batch remembers how many quads it needed: storage
    // of more than twice the most of one texture in the last one to two such
    // spans (a few frames of overlays) is given back.
    static constexpr int kDrawsRemembered = 64;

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
    Run& runOf(std::uint32_t texture);
    // Counts a draw of runs holding at most `quads` quads each and, at the
    // end of a span of draws, gives back the storage no recent draw needed.
    void rememberDraw(std::size_t quads);

    std::vector<Run> runs_;
    std::size_t active_ = 0;
    int drawsInSpan_ = 0;
    std::size_t mostInSpan_ = 0, mostInLastSpan_ = 0;
};

}  // namespace mazeHud

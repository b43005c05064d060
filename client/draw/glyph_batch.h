#pragma once
// Glyph quads collected over a frame and drawn together: one draw of indexed
// triangles per atlas texture and placement instead of one begin/end, state save
// and texture bind per line of text. Each text keeps the placement it was
// queued in (matrices, scissor, depth test), so changing those between
// queueing and drawing moves nothing. The storage is kept from one drawing
// to the next, so a steady frame allocates nothing here; storage far beyond
// what the recent drawings used (a huge text shown once) is given back.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "client/draw/font.h"
#include "client/draw/vertex_arrays.h"

namespace mazeHud {

struct GlyphColour {
    float r, g, b, a;
};

// The state that decides where queued text lands and what of it shows: the
// projection and model-view matrices, the scissor test and box, and the
// depth test and depth writes.
struct TextPlacement {
    std::array<float, 16> projection, modelView;
    std::array<int, 4> scissorBox;
    bool scissorTest, depthTest, depthWrite;
    bool operator==(const TextPlacement&) const = default;

    // The placement the GL holds now.
    static TextPlacement current();
    // Makes it the GL's, which holds `current`: sets only what differs
    // (setting state the GL already holds is not free in every driver). The
    // matrix mode may be left changed.
    void applyOver(const TextPlacement& current) const;
};

class GlyphBatch {
public:
    // Queues glyph quads of the atlas texture in the colour, in the placement
    // current now: layout(add) is to call add(quad) with each font::GlyphQuad.
    template <typename Layout>
    void add(std::uint32_t texture, const GlyphColour& colour, Layout&& layout) {
        // The run is taken on the first quad: a text without glyphs starts none.
        std::vector<ArrayVertex>* vertices = nullptr;
        layout([this, texture, &vertices, &colour](const font::GlyphQuad& q) {
            if (!vertices) vertices = &runOf(texture).vertices;
            const std::size_t n = vertices->size();
            vertices->resize(n + 4);
            ArrayVertex* v = vertices->data() + n;
            const auto [r, g, b, a] = colour;
            v[0] = {q.x0, q.y0, q.s0, q.t0, r, g, b, a};
            v[1] = {q.x1, q.y0, q.s1, q.t0, r, g, b, a};
            v[2] = {q.x1, q.y1, q.s1, q.t1, r, g, b, a};
            v[3] = {q.x0, q.y1, q.s0, q.t1, r, g, b, a};
        });
    }

    // Draws every queued quad, then empties the batch: the texts of each
    // placement in turn, in the order the placements followed one another,
    // each in its own placement with one draw per texture in the order the
    // textures were first used there; with 2D texturing and blending (source
    // alpha, one minus source alpha) in the modulate texture mode. Every
    // state is as before afterwards but the texture mode, left as modulate.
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
    struct Run {
        std::uint32_t texture = 0;
        std::size_t placement = 0;  // index into placements_
        std::vector<ArrayVertex> vertices;
    };
    // The run of the texture in the current placement. The first active_
    // runs hold quads, grouped by placement in queueing order and, within
    // one, in the order their textures were first queued; the rest are empty
    // and kept for their storage.
    Run& runOf(std::uint32_t texture);
    // Counts a draw of runs holding at most `quads` quads each and, at the
    // end of a span of draws, gives back the storage no recent draw needed.
    void rememberDraw(std::size_t quads);

    std::vector<Run> runs_;
    std::size_t active_ = 0;
    // The placements of the active runs, one for each change of placement
    // between queued texts; the runs of the last one start at lastStart_.
    std::vector<TextPlacement> placements_;
    // The indices of quads 0, 1, 2, ... (see writeQuadIndices), as many as the
    // largest run drawn needed: every run's quads start at its first vertex.
    std::vector<std::uint32_t> quadIndices_;
    std::size_t lastStart_ = 0;
    int drawsInSpan_ = 0;
    std::size_t mostInSpan_ = 0, mostInLastSpan_ = 0;
};

}  // namespace mazeHud

#pragma once
// The vertex-array state that the client's batches of 2D text and shapes
// draw with: one vertex layout, one set-up of the client arrays and one way
// of drawing, indexed triangles, shared by the glyph batch and the paint
// batch.
#include <cstddef>
#include <cstdint>

namespace mazeHud {

// A corner of a textured, coloured 2D primitive: position, atlas texture
// coordinates and an RGBA colour that modulates the texel.
struct ArrayVertex {
    float x, y, s, t;
    float r, g, b, a;
};

// Writes the six indices of a quad whose four corners, in order around it,
// are the vertices first to first + 3: the triangles (0, 1, 2) and (0, 2, 3),
// so a quad costs four vertices and not six.
inline void writeQuadIndices(std::uint32_t* out, std::uint32_t first) {
    out[0] = first;
    out[1] = first + 1;
    out[2] = first + 2;
    out[3] = first;
    out[4] = first + 2;
    out[5] = first + 3;
}

// While it lives, vertex, texture-coordinate and colour arrays are on (the
// normal array off) and the texture mode is modulate. It saves the current
// colour, the enables and the client arrays, and the attribute groups in
// `savedAttributes` (glPushAttrib bits) that its holder changes further; its
// end puts all of them back. The texture mode is left as modulate.
class ArrayDrawing {
public:
    explicit ArrayDrawing(unsigned savedAttributes);
    ~ArrayDrawing();
    ArrayDrawing(const ArrayDrawing&) = delete;
    ArrayDrawing& operator=(const ArrayDrawing&) = delete;

    // Points the arrays at the vertices, which must stay in place until the
    // draws that read them are issued.
    void pointAt(const ArrayVertex* vertices) const;

    // Draws the triangles of `count` indices (three a triangle) into the
    // vertices pointed at, every index in [firstVertex, endVertex): naming
    // the range spares the driver a pass over the indices to find it.
    void drawTriangles(const std::uint32_t* indices, std::size_t count, std::size_t firstVertex,
                       std::size_t endVertex) const;
};

}  // namespace mazeHud

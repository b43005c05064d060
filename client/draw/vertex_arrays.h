#pragma once
// The vertex-array state that the client's batches of 2D text and shapes
// draw with: one vertex layout and one set-up of the client arrays, shared by
// the overlays' glyph batch and the GUI's paint batch.
namespace mazeHud {

// A corner of a textured, coloured 2D primitive: position, atlas texture
// coordinates and an RGBA colour that modulates the texel.
struct ArrayVertex {
    float x, y, s, t;
    float r, g, b, a;
};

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
};

}  // namespace mazeHud

#pragma once
// The lit, opaque shapes of the world pass (boxes and the built-in body
// meshes) gathered into client-side vertex arrays and drawn in one call,
// instead of one begin/end and matrix change per face and part. Each shape
// is taken to eye space with the model-view matrix current when it is
// added, so the parts keep their own placement; the arrays are kept from
// frame to frame.
#include <array>
#include <cstdint>
#include <vector>

#include "core/value.h"

class PartBatch {
public:
    // From open to close, drawBox and drawMesh add their shapes to this
    // batch instead of drawing them. One batch is open at a time.
    void open();
    // Draws what is left and closes the batch.
    void close();
    // Draws the shapes added so far, in the order they were added, with the
    // lighting, fog and depth state current now.
    void flush();

    // Starts a shape in the colour, placed by the current model-view matrix.
    void beginShape(const zan::Color3& colour);
    // The shape's next vertex, in the shape's own coordinates.
    void vertex(double x, double y, double z, double nx, double ny, double nz);
    // A triangle of the shape's vertices (numbered from 0 for each shape),
    // counter-clockwise seen from outside.
    void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);

private:
    struct Vertex {
        float x, y, z;
        float nx, ny, nz;
        float r, g, b;
    };
    std::vector<Vertex> vertices_;
    std::vector<std::uint32_t> indices_;
    std::uint32_t shapeStart_ = 0;  // the index of the shape's first vertex
    std::array<double, 16> matrix_{};  // the shape's model-view matrix, column-major
    std::array<float, 3> colour_{};
};

// The batch that is open, or null.
PartBatch* openPartBatch();

// The batch that draws a single shape when no batch is open.
PartBatch& singleShapeBatch();

// Adds a shape to the open batch, or draws it at once when none is open:
// fill(batch) gives its vertices.
template <typename Fill>
void drawShape(const zan::Color3& colour, Fill&& fill) {
    if (PartBatch* batch = openPartBatch()) {
        batch->beginShape(colour);
        fill(*batch);
        return;
    }
    PartBatch& single = singleShapeBatch();
    single.open();
    single.beginShape(colour);
    fill(single);
    single.close();
}

// Draws a box of the size centred at the origin, each face two triangles
// with its normal, in an opaque colour (into the open part batch, if any).
void drawBox(const zan::Vec3& size, const zan::Color3& colour);

/*
 * Gathers the triangles of many shapes into one vertex list and one index list, and draws them
 * with a single call. Each shape starts with beginShape, which fixes its transform and colour; its
 * vertices then go to eye space on the CPU, so shapes under different matrices can share the draw.
 * Blending, depth and other GL state is whatever holds at flush, not when a shape was added.
 */
#include "client/world/part_batch.h"

#include <SDL_opengl.h>

namespace {

// Not owned: an open batch has to be closed before it is destroyed, or this pointer dangles.
PartBatch* g_open = nullptr;

}  // namespace

PartBatch* openPartBatch() {
    return g_open;
}

PartBatch& singleShapeBatch() {
    static PartBatch batch;
    return batch;
}

void PartBatch::open() {
    g_open = this;
}

// Draws what is still gathered first. If another batch has been opened since, that one stays the
// open one.
void PartBatch::close() {
    flush();
    if (g_open == this) g_open = nullptr;
}

// The modelview matrix is read here once, so the shape's transform must be in place before this
// call; later matrix changes do not move its vertices.
void PartBatch::beginShape(const zan::Color3& colour) {
    glGetDoublev(GL_MODELVIEW_MATRIX, matrix_.data());
    colour_ = {static_cast<float>(colour.r), static_cast<float>(colour.g), static_cast<float>(colour.b)};
    shapeStart_ = static_cast<std::uint32_t>(vertices_.size());
}

// Corners are numbered from the shape's own first vertex: after a box of 24 vertices, (0, 1, 2) in
// the next shape is stored as 24, 25, 26.
void PartBatch::triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    indices_.insert(indices_.end(), {shapeStart_ + a, shapeStart_ + b, shapeStart_ + c});
}

void PartBatch::vertex(double x, double y, double z, double nx, double ny, double nz) {
    const std::array<double, 16>& m = matrix_;
    // The matrices of the world pass turn and move, never scale, so normals
    // turn with the upper 3 x 3 (and GL_NORMALIZE evens out rounding).
    vertices_.push_back({static_cast<float>(m[0] * x + m[4] * y + m[8] * z + m[12]),
                         static_cast<float>(m[1] * x + m[5] * y + m[9] * z + m[13]),
                         static_cast<float>(m[2] * x + m[6] * y + m[10] * z + m[14]),
                         static_cast<float>(m[0] * nx + m[4] * ny + m[8] * nz),
                         static_cast<float>(m[1] * nx + m[5] * ny + m[9] * nz),
                         static_cast<float>(m[2] * nx + m[6] * ny + m[10] * nz), colour_[0], colour_[1],
                         colour_[2]});
}

void PartBatch::flush() {
    // Vertices that no triangle uses are dropped; the code below can then take the address of
    // vertices_[0].
    if (indices_.empty()) {
        vertices_.clear();
        return;
    }
    // The vertices are in eye space already.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Drawing with a colour array leaves the current colour undefined, so it is saved here and
    // restored after the draw.
    glPushAttrib(GL_CURRENT_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    // An array left enabled elsewhere would make the draw read texture coordinates through a
    // pointer unrelated to this batch.
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    constexpr GLsizei stride = sizeof(Vertex);
    glVertexPointer(3, GL_FLOAT, stride, &vertices_[0].x);
    glNormalPointer(GL_FLOAT, stride, &vertices_[0].nx);
    glColorPointer(3, GL_FLOAT, stride, &vertices_[0].r);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices_.size()), GL_UNSIGNED_INT, indices_.data());
    glPopClientAttrib();
    glPopAttrib();
    glPopMatrix();
    // Emptied only after the draw, which reads straight from these vectors. Clearing keeps their
    // capacity for the next shapes.
    vertices_.clear();
    indices_.clear();
}

// Corners are not shared between faces, as each face needs its own normal: 24 vertices and 36
// indices in all.
void drawBox(const zan::Vec3& size, const zan::Color3& colour) {
    const double x = size.x / 2, y = size.y / 2, z = size.z / 2;
    drawShape(colour, [&](PartBatch& batch) {
        // Each face is a quad of two triangles, corners counter-clockwise
        // seen from outside.
        std::uint32_t next = 0;
        const auto face = [&](double nx, double ny, double nz, std::initializer_list<std::array<double, 3>> quad) {
            for (const auto& c : quad) batch.vertex(c[0], c[1], c[2], nx, ny, nz);
            batch.triangle(next, next + 1, next + 2);
            batch.triangle(next, next + 2, next + 3);
            next += 4;
        };
        face(0, 1, 0, {{-x, y, -z}, {-x, y, z}, {x, y, z}, {x, y, -z}});       // top
        face(0, -1, 0, {{-x, -y, z}, {-x, -y, -z}, {x, -y, -z}, {x, -y, z}});  // bottom
        face(0, 0, 1, {{-x, -y, z}, {x, -y, z}, {x, y, z}, {-x, y, z}});       // front
        face(0, 0, -1, {{x, -y, -z}, {-x, -y, -z}, {-x, y, -z}, {x, y, -z}});  // back
        face(1, 0, 0, {{x, -y, z}, {x, -y, -z}, {x, y, -z}, {x, y, z}});       // right
        face(-1, 0, 0, {{-x, -y, -z}, {-x, -y, z}, {-x, y, z}, {-x, y, -z}});  // left
    });
}

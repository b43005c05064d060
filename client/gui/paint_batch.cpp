/*
 * Collects shapes and text as coloured triangles in one vertex array and sends them to OpenGL
 * together. Adding something first settles which run it belongs to, a run being a stretch of
 * vertices that share a texture and a scissor, and then appends its vertices. Drawing goes through
 * the runs in the order they were queued, so later items cover earlier ones, and leaves the batch
 * empty but with its storage ready for reuse. The free functions at the end fill and draw a batch
 * of their own for a single item.
 */
#include "client/gui/paint_batch.h"

#include <algorithm>

#include <SDL_opengl.h>

#include "client/draw/font.h"
#include "client/draw/primitives.h"

namespace guiclient {

namespace {

// Storage of up to this many vertices (a screen of some thousands of
// labelled cells) is always kept; more is given back once a drawing needed
// less than half of it.
constexpr std::size_t kAlwaysKeptVertices = std::size_t{1} << 18;

// The half moves the coordinate from the texel's edge to its centre. Shapes sample this one texel,
// which lets them be drawn while the glyph atlas is bound.
constexpr float kOpaqueS = (mazeHud::font::kOpaqueTexel + 0.5f) / mazeHud::font::kAtlasSide;
constexpr float kOpaqueT = (mazeHud::font::kOpaqueTexel + 0.5f) / mazeHud::font::kAtlasSide;

// The cross product of two sides is twice the signed area. Only an exact zero counts, so very thin
// triangles are kept.
bool degenerate(double ax, double ay, double bx, double by, double cx, double cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax) == 0;
}

}  // namespace

// Applies to what is queued from now on; vertices already queued stay in runs with their own
// scissor.
void PaintBatch::setScissor(const Scissor& scissor) { scissor_ = scissor; }

// Without a scissor a run leaves the OpenGL scissor state as it finds it, which may be what an
// earlier run of the same batch set.
void PaintBatch::keepScissor() { scissor_.reset(); }

// Must be called before the vertices are appended, since a new run starts at the current vertex
// count. Texture 0 means no texture is needed and joins any run with the same scissor: a shape,
// text of texture 7 and another shape make one run bound to 7, while text of texture 9 then opens
// a second. Only the last run is considered, which preserves the painting order.
void PaintBatch::openRun(std::uint32_t texture) {
    if (!runs_.empty()) {
        Run& last = runs_.back();
        if (last.scissor == scissor_ && (texture == 0 || last.texture == 0 || last.texture == texture)) {
            if (texture != 0) last.texture = texture;
            return;
        }
    }
    runs_.push_back({vertices_.size(), texture, scissor_});
}

// The global alpha scale is applied when the vertex is queued, so changing it before the draw does
// not affect this vertex.
void PaintBatch::shapeVertex(double x, double y, const PaintColour& colour) {
    vertices_.push_back({static_cast<float>(x), static_cast<float>(y), kOpaqueS, kOpaqueT,
                         static_cast<float>(colour.r), static_cast<float>(colour.g), static_cast<float>(colour.b),
                         static_cast<float>(colour.a * mazeHud::alphaScale)});
}

// A triangle of no area covers no pixel, so leaving it out changes nothing
// drawn; the corners of an outline with square corners give many.
void PaintBatch::fill(const Outline& outline, double cx, double cy, const PaintColour& colour) {
    openRun(0);
    const std::size_t n = outline.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto& [ax, ay] = outline[i];
        const auto& [bx, by] = outline[(i + 1) % n];
        if (degenerate(cx, cy, ax, ay, bx, by)) continue;
        shapeVertex(cx, cy, colour);
        shapeVertex(ax, ay, colour);
        shapeVertex(bx, by, colour);
    }
}

// The outlines are paired point by point, so they should have equally many points in the same
// order. With 28 points each the strip has 58 entries and gives 56 triangles; the last two entries
// wrap round to point 0 and close the ring.
void PaintBatch::ring(const Outline& outer, const Outline& inner, const PaintColour& colour) {
    openRun(0);
    const std::size_t n = outer.size(), m = inner.size();
    // The strip outer 0, inner 0, outer 1, inner 1, ... as separate triangles.
    const auto strip = [&](std::size_t k) { return k % 2 == 0 ? outer[(k / 2) % n] : inner[(k / 2) % m]; };
    const std::size_t stripLength = 2 * (n + 1);
    for (std::size_t k = 0; k + 2 < stripLength; ++k) {
        const auto a = strip(k), b = strip(k + 1), c = strip(k + 2);
        if (degenerate(a.first, a.second, b.first, b.second, c.first, c.second)) continue;
        shapeVertex(a.first, a.second, colour);
        shapeVertex(b.first, b.second, colour);
        shapeVertex(c.first, c.second, colour);
    }
}

void PaintBatch::rectangle(double x, double y, double w, double h, const PaintColour& colour) {
    openRun(0);
    shapeVertex(x, y, colour);
    shapeVertex(x + w, y, colour);
    shapeVertex(x + w, y + h, colour);
    shapeVertex(x, y, colour);
    shapeVertex(x + w, y + h, colour);
    shapeVertex(x, y + h, colour);
}

void PaintBatch::text(const Pen& pen, double x, double baselineY, std::string_view text, const PaintColour& colour) {
    if (text.empty()) return;
    constexpr double kSide = mazeHud::font::kAtlasSide;
    openRun(pen.atlas->texture);
    const float r = static_cast<float>(colour.r), g = static_cast<float>(colour.g), b = static_cast<float>(colour.b);
    const float a = static_cast<float>(colour.a * mazeHud::alphaScale);
    double penX = x;
    mazeHud::font::decodeEach(text, [&](int codePoint, std::size_t, std::size_t) {
        // The index is not checked here; it relies on the decoder giving only code points that the
        // atlas holds.
        const stbtt_bakedchar& glyph = pen.atlas->glyphs[codePoint - mazeHud::font::kFirstCodePoint];
        const double left = penX + glyph.xoff * pen.scale;
        const double top = baselineY + glyph.yoff * pen.scale;
        const double right = left + (glyph.x1 - glyph.x0) * pen.scale;
        const double bottom = top + (glyph.y1 - glyph.y0) * pen.scale;
        const auto corner = [&](double px, double py, double s, double t) {
            vertices_.push_back({static_cast<float>(px), static_cast<float>(py), static_cast<float>(s / kSide),
                                 static_cast<float>(t / kSide), r, g, b, a});
        };
        corner(left, top, glyph.x0, glyph.y0);
        corner(right, top, glyph.x1, glyph.y0);
        corner(right, bottom, glyph.x1, glyph.y1);
        corner(left, top, glyph.x0, glyph.y0);
        corner(right, bottom, glyph.x1, glyph.y1);
        corner(left, bottom, glyph.x0, glyph.y1);
        penX += glyph.xadvance * pen.scale;
    });
}

void PaintBatch::draw() {
    lastDraws_ = 0;
    if (vertices_.empty()) {
        runs_.clear();
        return;
    }
    mazeHud::flushText();  // text queued earlier lies beneath
    const mazeHud::ArrayDrawing arrays(GL_SCISSOR_BIT);
    arrays.pointAt(vertices_.data());
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        const Run& run = runs_[i];
        const std::size_t end = i + 1 < runs_.size() ? runs_[i + 1].first : vertices_.size();
        // A run can be empty when all triangles of a shape had no area, as the run is opened
        // before they are tested.
        if (end == run.first) continue;
        if (run.texture != 0) {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, run.texture);
        } else {
            glDisable(GL_TEXTURE_2D);
        }
        if (run.scissor && run.scissor->on) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(run.scissor->x, run.scissor->y, run.scissor->w, run.scissor->h);
        } else if (run.scissor) {
            // A scissor that is present but off turns clipping off explicitly, unlike an absent
            // one.
            glDisable(GL_SCISSOR_TEST);
        }
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(run.first), static_cast<GLsizei>(end - run.first));
        ++lastDraws_;
    }

    const std::size_t used = vertices_.size();
    vertices_.clear();
    runs_.clear();
    // The storage is empty by now, so shrinking copies no vertices. With 400000 vertices used, a
    // capacity above 800000 is given back.
    if (vertices_.capacity() > std::max(kAlwaysKeptVertices, 2 * used)) vertices_.shrink_to_fit();
}

void fillPath(const Outline& outline, double cx, double cy, double r, double g, double b, double a) {
    PaintBatch batch;
    batch.fill(outline, cx, cy, {r, g, b, a});
    batch.draw();
}

void drawString(const Pen& pen, double x, double baselineY, std::string_view text, double r, double g, double b,
                double a) {
    PaintBatch batch;
    batch.text(pen, x, baselineY, text, {r, g, b, a});
    batch.draw();
}

}  // namespace guiclient

/*
 * Each shape, text or picture added becomes vertices and triangle indices at the end of two shared
 * arrays, and openRun decides whether they extend the last run or start another. openRun may
 * itself draw and empty the arrays, so the adding methods ask it for room first and read the array
 * sizes only afterwards. Nothing is drawn until draw, which walks the runs in order and takes the
 * start of the next run as the end of the current one. A batch that only counts glyphs stores
 * nothing: its shapes return at once and text merely lowers glyphsLeft_.
 */
#include "client/draw/paint_batch.h"

#include <algorithm>
#include <cmath>

#include <SDL_opengl.h>

#include "client/draw/font.h"
#include "client/draw/opacity.h"
#include "client/draw/text_queue.h"

namespace guiclient {

namespace {

constexpr std::size_t kQuadVertices = 4, kQuadIndices = 6;
// A text takes room for this many quads at a time, or for its bytes left
// when fewer.
constexpr std::size_t kTextRoomQuads = 1024;

// The added half aims at the middle of the texel, where linear filtering gives its neighbours no
// weight.
constexpr float kOpaqueS = (mazeHud::font::kOpaqueTexel + 0.5f) / mazeHud::font::kAtlasSide;
constexpr float kOpaqueT = (mazeHud::font::kOpaqueTexel + 0.5f) / mazeHud::font::kAtlasSide;

// Twice the area of the triangle: 0 for one that covers no pixel.
double twiceArea(double ax, double ay, double bx, double by, double cx, double cy) {
    // The cross product of two edges: (0, 0), (4, 0), (0, 3) gives 12 for an area of 6. Callers
    // halve it for areas and compare it with 0 as it is.
    return std::abs((bx - ax) * (cy - ay) - (by - ay) * (cx - ax));
}

}  // namespace

// Takes effect when something is next added, as openRun compares it with the last run's box.
// Setting an equal box again splits nothing, and a box replaced before anything is added leaves no
// run.
void PaintBatch::setScissor(const Scissor& scissor) { scissor_ = scissor; }

// An empty optional is not the same as a Scissor with on false, which makes draw turn the test
// off.
void PaintBatch::keepScissor() { scissor_.reset(); }

bool PaintBatch::joins(const Run& run, Paint paint, std::uint32_t texture) {
    switch (paint) {
    case Paint::smallShape:
        return run.kind != RunKind::picture;
    case Paint::largeShape:
        // Only while the run has no atlas: a large shape turns texturing off for the whole run,
        // and glyphs already in it would come out as plain boxes.
        return run.kind == RunKind::largeShapes || (run.kind == RunKind::shapesAndText && run.texture == 0);
    case Paint::text:
        // A run of small shapes alone can still take any atlas, but one draw binds one texture, so
        // a second atlas needs another run.
        return run.kind == RunKind::shapesAndText && (run.texture == 0 || run.texture == texture);
    case Paint::picture:
        return run.kind == RunKind::picture && run.texture == texture;
    }
    return false;
}

PaintBatch::Paint PaintBatch::shapePaint(double area) {
    // A 64 x 64 square covers exactly 4096 and still counts as small.
    return area > kMostTexturedShapeArea ? Paint::largeShape : Paint::smallShape;
}

void PaintBatch::openRun(Paint paint, std::uint32_t texture, std::size_t vertices) {
    // Must come before the last run is looked at, since draw clears runs_ and a fresh run is then
    // pushed. With 262,000 of the 262,144 vertices held, a request for 144 still fits and one for
    // 145 draws first.
    if (vertices_.size() + vertices > kMostVertices) draw();
    if (!runs_.empty() && runs_.back().scissor == scissor_ && joins(runs_.back(), paint, texture)) {
        Run& last = runs_.back();
        if (paint == Paint::text) last.texture = texture;
        // The texture stays 0, so it is the kind that keeps later text out of this run.
        if (paint == Paint::largeShape) last.kind = RunKind::largeShapes;
        return;
    }
    const RunKind kind = paint == Paint::largeShape ? RunKind::largeShapes
                         : paint == Paint::picture  ? RunKind::picture
                                                    : RunKind::shapesAndText;
    // A run records only where it starts, so it has to be pushed before its vertices and indices
    // are added.
    runs_.push_back({vertices_.size(), indices_.size(), kind, texture, scissor_});
}

// The opacity is multiplied in here, so a later change of alphaScale does not alter what is
// already queued.
void PaintBatch::shapeVertex(double x, double y, const PaintColour& colour) {
    vertices_.push_back({static_cast<float>(x), static_cast<float>(y), kOpaqueS, kOpaqueT,
                         static_cast<float>(colour.r), static_cast<float>(colour.g), static_cast<float>(colour.b),
                         static_cast<float>(colour.a * mazeHud::alphaScale)});
}

// The corners go clockwise from the top left, the same order as in rectangle and text, because all
// three share the index pattern of writeQuadIndices.
void PaintBatch::glyphQuad(const mazeHud::font::GlyphQuad& q, const std::array<float, 4>& rgba) {
    const std::size_t firstIndex = indices_.size();
    indices_.resize(firstIndex + kQuadIndices);
    mazeHud::writeQuadIndices(&indices_[firstIndex], static_cast<std::uint32_t>(vertices_.size()));
    const auto [r, g, b, a] = rgba;
    vertices_.push_back({q.x0, q.y0, q.s0, q.t0, r, g, b, a});
    vertices_.push_back({q.x1, q.y0, q.s1, q.t0, r, g, b, a});
    vertices_.push_back({q.x1, q.y1, q.s1, q.t1, r, g, b, a});
    vertices_.push_back({q.x0, q.y1, q.s0, q.t1, r, g, b, a});
}

void PaintBatch::triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    indices_.insert(indices_.end(), {a, b, c});
}

// A triangle of no area covers no pixel, so leaving it out changes nothing
// drawn; the corners of an outline with square corners give many. Vertices
// that no triangle uses are taken back. A shape's area is that of its
// triangles, which is what the rasterizer fills.
void PaintBatch::fill(const Outline& outline, double cx, double cy, const PaintColour& colour) {
    if (use_ == Use::countGlyphs) return;
    const std::size_t n = outline.size();
    const auto fanArea = [&](std::size_t i) {
        const auto& [ax, ay] = outline[i];
        const auto& [bx, by] = outline[(i + 1) % n];
        return twiceArea(cx, cy, ax, ay, bx, by);
    };
    double area = 0;
    for (std::size_t i = 0; i < n; ++i) area += fanArea(i) / 2;
    openRun(shapePaint(area), 0, n + 1);
    const auto centre = static_cast<std::uint32_t>(vertices_.size());
    const std::size_t indicesBefore = indices_.size();
    shapeVertex(cx, cy, colour);
    for (const auto& [x, y] : outline) shapeVertex(x, y, colour);
    // With 28 points the centre is vertex c and the outline c + 1 to c + 28; the modulo closes the
    // fan with the triangle c, c + 28, c + 1.
    for (std::size_t i = 0; i < n; ++i) {
        if (fanArea(i) == 0) continue;
        const std::size_t j = (i + 1) % n;
        triangle(centre, centre + 1 + static_cast<std::uint32_t>(i), centre + 1 + static_cast<std::uint32_t>(j));
    }
    // The run opened above may now be empty; the next paint can still join it, and otherwise draw
    // skips it.
    if (indices_.size() == indicesBefore) vertices_.resize(centre);
}

void PaintBatch::ring(const Outline& outer, const Outline& inner, const PaintColour& colour) {
    if (use_ == Use::countGlyphs) return;
    const std::size_t n = outer.size(), m = inner.size();
    // The strip outer 0, inner 0, outer 1, inner 1, ... as separate triangles.
    const auto strip = [&](std::size_t k) { return k % 2 == 0 ? outer[(k / 2) % n] : inner[(k / 2) % m]; };
    const auto stripArea = [&](std::size_t k) {
        const auto a = strip(k), b = strip(k + 1), c = strip(k + 2);
        return twiceArea(a.first, a.second, b.first, b.second, c.first, c.second);
    };
    // One more pair than there are points, so that the strip returns to outer 0 and inner 0. For
    // 28 points that is 58 entries and 56 triangles.
    const std::size_t stripLength = 2 * (n + 1);
    double area = 0;
    for (std::size_t k = 0; k + 2 < stripLength; ++k) area += stripArea(k) / 2;
    openRun(shapePaint(area), 0, n + m);
    const auto first = static_cast<std::uint32_t>(vertices_.size());
    const std::size_t indicesBefore = indices_.size();
    for (const auto& [x, y] : outer) shapeVertex(x, y, colour);
    for (const auto& [x, y] : inner) shapeVertex(x, y, colour);
    // Has to follow the same alternation as strip, so that the triangle left out is the one whose
    // area was measured. The inner points are stored after the n outer ones, hence the offset.
    const auto stripIndex = [&](std::size_t k) {
        return first + static_cast<std::uint32_t>(k % 2 == 0 ? (k / 2) % n : n + (k / 2) % m);
    };
    for (std::size_t k = 0; k + 2 < stripLength; ++k) {
        if (stripArea(k) == 0) continue;
        triangle(stripIndex(k), stripIndex(k + 1), stripIndex(k + 2));
    }
    if (indices_.size() == indicesBefore) vertices_.resize(first);
}

void PaintBatch::rectangle(double x, double y, double w, double h, const PaintColour& colour) {
    if (use_ == Use::countGlyphs) return;
    // The absolute value lets a negative width or height choose the paint by its true size.
    openRun(shapePaint(std::abs(w * h)), 0, kQuadVertices);
    const std::size_t firstIndex = indices_.size();
    indices_.resize(firstIndex + kQuadIndices);
    // The indices are written from the current vertex count, so this must precede the four corners
    // they refer to.
    mazeHud::writeQuadIndices(&indices_[firstIndex], static_cast<std::uint32_t>(vertices_.size()));
    shapeVertex(x, y, colour);
    shapeVertex(x + w, y, colour);
    shapeVertex(x + w, y + h, colour);
    shapeVertex(x, y + h, colour);
}

void PaintBatch::text(const Pen& pen, double x, double baselineY, std::string_view text, const PaintColour& colour,
                      const Span& shown) {
    if (glyphsLeft_ == 0) return;
    constexpr double kSide = mazeHud::font::kAtlasSide;
    const float r = static_cast<float>(colour.r), g = static_cast<float>(colour.g), b = static_cast<float>(colour.b);
    const float a = static_cast<float>(colour.a * mazeHud::alphaScale);
    // Room for a quad a byte of what is left (a code point takes at least
    // one byte), up to kTextRoomQuads, is made at a time; what the glyphs
    // left over is given back before more is made and at the end.
    Vertex* corner = nullptr;
    // Both pointers are null at first and after trim, so the one equality test before a quad
    // covers the first room as well as a full one.
    Vertex* cornersEnd = nullptr;
    std::uint32_t* index = nullptr;
    const auto trim = [&] {
        if (!corner) return;
        vertices_.resize(static_cast<std::size_t>(corner - vertices_.data()));
        indices_.resize(static_cast<std::size_t>(index - indices_.data()));
        corner = cornersEnd = nullptr;
    };
    const auto makeRoom = [&](std::size_t bytesLeft) {
        // Unused room has to go before openRun, which counts the vertices held and may draw them:
        // slots not yet written would otherwise be counted and drawn.
        trim();
        const std::size_t quads = std::min(bytesLeft, kTextRoomQuads);
        openRun(Paint::text, pen.atlas->texture, kQuadVertices * quads);
        const std::size_t firstVertex = vertices_.size(), firstIndex = indices_.size();
        vertices_.resize(firstVertex + kQuadVertices * quads);
        indices_.resize(firstIndex + kQuadIndices * quads);
        // Pointers are taken only after both resizes, as those can move the storage.
        corner = vertices_.data() + firstVertex;
        cornersEnd = vertices_.data() + vertices_.size();
        index = indices_.data() + firstIndex;
    };
    double penX = x;
    for (std::size_t at = 0; at < text.size();) {
        const mazeHud::font::Decoded unit = mazeHud::font::decodeAt(text, at);
        const stbtt_bakedchar& glyph = pen.atlas->glyphs[unit.codePoint - mazeHud::font::kFirstCodePoint];
        // With the pen at 100, a scale of 0.5 and an xoff of 2, the glyph starts at 101; a box 8
        // atlas pixels wide then ends at 105.
        const double left = penX + glyph.xoff * pen.scale;
        if (left >= shown.to) break;
        const double top = baselineY + glyph.yoff * pen.scale;
        const double right = left + (glyph.x1 - glyph.x0) * pen.scale;
        const double bottom = top + (glyph.y1 - glyph.y0) * pen.scale;
        // The pen moves on before the glyph can be skipped, so that hidden glyphs still push the
        // later ones along.
        penX += glyph.xadvance * pen.scale;
        if (right <= shown.from) {
            at += unit.length;
            continue;
        }
        // Checked only once the glyph is known to show, so glyphs left of the span cost none of
        // the allowance. Counting and drawing share the path up to here and therefore agree on the
        // number.
        if (glyphsLeft_ == 0) break;
        --glyphsLeft_;
        if (use_ == Use::countGlyphs) {
            at += unit.length;
            continue;
        }
        // A text of 1500 one-byte characters, all shown, makes room for 1024 quads and then for
        // the remaining 476.
        if (corner == cornersEnd) makeRoom(text.size() - at);
        const auto add = [&](double px, double py, double s, double t) {
            *corner++ = {static_cast<float>(px), static_cast<float>(py), static_cast<float>(s / kSide),
                         static_cast<float>(t / kSide), r, g, b, a};
        };
        mazeHud::writeQuadIndices(index, static_cast<std::uint32_t>(corner - vertices_.data()));
        index += kQuadIndices;
        add(left, top, glyph.x0, glyph.y0);
        add(right, top, glyph.x1, glyph.y0);
        add(right, bottom, glyph.x1, glyph.y1);
        add(left, bottom, glyph.x0, glyph.y1);
        at += unit.length;
    }
    trim();
}

void PaintBatch::textOnPixels(const mazeHud::font::Atlas& atlas, float x, float baselineY, std::string_view text,
                              const PaintColour& colour) {
    if (use_ == Use::countGlyphs) return;
    const std::array<float, 4> rgba{static_cast<float>(colour.r), static_cast<float>(colour.g),
                                    static_cast<float>(colour.b), static_cast<float>(colour.a * mazeHud::alphaScale)};
    mazeHud::font::layoutGlyphs(atlas, x, baselineY, text, [&](const mazeHud::font::GlyphQuad& q) {
        // Asked for glyph by glyph, so a full batch can be drawn between two glyphs of one text.
        // The allowance in glyphsLeft_ plays no part here.
        openRun(Paint::text, atlas.texture, kQuadVertices);
        glyphQuad(q, rgba);
    });
}

void PaintBatch::picture(std::uint32_t texture, std::span<const PicturePoint> outline, const PaintColour& colour) {
    const std::size_t n = outline.size();
    if (texture == 0 || n < 3 || use_ == Use::countGlyphs) return;
    openRun(Paint::picture, texture, n);
    const auto first = static_cast<std::uint32_t>(vertices_.size());
    const float a = static_cast<float>(colour.a * mazeHud::alphaScale);
    for (const PicturePoint& p : outline) {
        vertices_.push_back({static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.s),
                             static_cast<float>(p.t), static_cast<float>(colour.r), static_cast<float>(colour.g),
                             static_cast<float>(colour.b), a});
    }
    // Four corners give the triangles 0, 1, 2 and 0, 2, 3. The fan covers the outline exactly only
    // because it is convex.
    for (std::size_t i = 1; i + 1 < n; ++i)
        triangle(first, first + static_cast<std::uint32_t>(i), first + static_cast<std::uint32_t>(i + 1));
}

void PaintBatch::draw() {
    lastDraws_ = 0;
    if (indices_.empty()) {
        vertices_.clear();
        runs_.clear();
        return;
    }
    mazeHud::flushText();  // text queued earlier lies beneath
    const mazeHud::ArrayDrawing arrays(GL_SCISSOR_BIT);
    // Set once for all runs, as the indices count from the start of the whole array; vertices_
    // must not change until the loop ends.
    arrays.pointAt(vertices_.data());
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        const Run& run = runs_[i];
        const bool last = i + 1 == runs_.size();
        const std::size_t endVertex = last ? vertices_.size() : runs_[i + 1].firstVertex;
        const std::size_t endIndex = last ? indices_.size() : runs_[i + 1].firstIndex;
        // A run can be left without triangles when all of a shape's had no area.
        if (endIndex == run.firstIndex) continue;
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
            glDisable(GL_SCISSOR_TEST);
        }
        arrays.drawTriangles(indices_.data() + run.firstIndex, endIndex - run.firstIndex, run.firstVertex, endVertex);
        ++lastDraws_;
    }

    // Clearing keeps the capacity, which the next frame fills again.
    vertices_.clear();
    indices_.clear();
    runs_.clear();
}

}  // namespace guiclient

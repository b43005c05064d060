#pragma once
// Shapes, text and pictures of the GUI and the overlays gathered into vertex
// arrays and drawn in paint order with as few draws as the order allows: one
// draw of indexed triangles per run of one texture and one scissor box.
// A small shape is drawn from the opaque texel every atlas keeps
// (mazeHud::font::kOpaqueTexel), so it joins whatever run of text is open.
// A large one is drawn untextured, as sampling a texture for each of its
// pixels costs a software rasterizer more than a draw of its own: it starts
// a run of shapes that no text joins. Otherwise only a text of another
// atlas, a picture, or another scissor box starts a new run.
// Drawing a screen of labelled cells this way costs a handful of draws
// instead of several immediate-mode begin/end pairs per cell, and a corner
// that several triangles share is one vertex.
// The storage is kept from one drawing to the next, so a steady frame
// allocates nothing here, and it is bounded: once it holds kMostVertices,
// what is queued is drawn in order and the batch starts again.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "client/draw/font.h"
#include "client/draw/outline.h"
#include "client/draw/pen.h"
#include "client/draw/vertex_arrays.h"

namespace guiclient {

// Colours as OpenGL takes them, 0 to 1; alpha is multiplied by
// mazeHud::alphaScale when a shape or text is added.
struct PaintColour {
    double r = 0, g = 0, b = 0, a = 1;
};

// A scissor box in window pixels (origin bottom-left, as glScissor takes it),
// or none: the scissor test off.
struct Scissor {
    bool on = false;
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Scissor&) const = default;
};

// A corner of a picture: where it lies and the texture coordinates it shows.
struct PicturePoint {
    double x = 0, y = 0, s = 0, t = 0;
};

// A stretch of one axis of the output, [from, to), in output pixels.
struct Span {
    double from = -std::numeric_limits<double>::infinity();
    double to = std::numeric_limits<double>::infinity();
};

class PaintBatch {
public:
    // The vertices the batch holds at most (a screen of some thousands of
    // labelled cells goes in one drawing); its indices are as many quads'.
    static constexpr std::size_t kMostVertices = std::size_t{1} << 18;
    // The area, in squared units of the coordinates given, that a shape
    // drawn from the opaque texel covers at most; a larger one is drawn
    // untextured. On the software rasterizer a frame of the overlays or of
    // a screen of GUI items costs about as much with any limit from 256 to
    // this, and more from some 16,384 on; the larger limit keeps the draws
    // fewer where draws cost more than pixels.
    static constexpr double kMostTexturedShapeArea = 4096;
    // No bound on the glyphs text() queues.
    static constexpr std::size_t kAnyGlyphs = std::numeric_limits<std::size_t>::max();

    // What a batch is for: drawing what is added, or only counting the
    // glyphs its texts would queue (against allowGlyphs), storing and
    // drawing nothing: what a frame's text would take, found before any of
    // it is queued.
    enum class Use { draw, countGlyphs };
    explicit PaintBatch(Use use = Use::draw) : use_(use) {}
    bool countsGlyphsOnly() const { return use_ == Use::countGlyphs; }

    // From now on text() queues at most `glyphs` glyphs in all, each text
    // ending at its first glyph past them; kAnyGlyphs, as at the start, for
    // no bound.
    void allowGlyphs(std::size_t glyphs) { glyphsLeft_ = glyphs; }
    // Glyphs text() may still queue.
    std::size_t glyphsLeft() const { return glyphsLeft_; }

    // What is added from now on is drawn with this scissor; without a call
    // (or after keepScissor) the scissor state current at draw time is kept.
    void setScissor(const Scissor& scissor);
    void keepScissor();

    // The outline filled as a fan of triangles around (cx, cy); the outline
    // must hold a point.
    void fill(const Outline& outline, double cx, double cy, const PaintColour& colour);
    // The ring between two outlines of equal point count, point i of one
    // joined to point i of the other, closed at the end.
    void ring(const Outline& outer, const Outline& inner, const PaintColour& colour);
    // The rectangle (x, y)-(x + w, y + h).
    void rectangle(double x, double y, double w, double h, const PaintColour& colour);
    // The text with the pen from x on the baseline baselineY: one textured
    // quad per decoded code point whose glyph reaches into `shown` (along
    // x). The text ends at its first glyph that starts at or right of its end,
    // so a long text costs what of it can show from its start on, or when
    // the glyphs allowed run out.
    void text(const Pen& pen, double x, double baselineY, std::string_view text, const PaintColour& colour,
              const Span& shown = {});
    // The text from the atlas at its own size, with the pen from x on the
    // baseline baselineY and every glyph on whole pixels, where
    // font::layoutGlyphs puts it: the overlays' text, crisp at any position.
    void textOnPixels(const mazeHud::font::Atlas& atlas, float x, float baselineY, std::string_view text,
                      const PaintColour& colour);
    // The texture (a picture, not an atlas) over the convex outline, fanned
    // from its first corner, each corner showing its texture coordinates
    // modulated by the colour. Nothing for texture 0 or fewer than three
    // corners.
    void picture(std::uint32_t texture, std::span<const PicturePoint> outline, const PaintColour& colour);

    // Draws everything added, in order, after the text queued by
    // mazeHud::text (which so lies beneath), in the matrices current now and
    // with the caller's blending; then empties the batch. Texturing, the
    // scissor test and box and the current colour are as before; the texture
    // mode is left as modulate and the last texture drawn stays bound.
    void draw();

    bool empty() const { return vertices_.empty(); }
    // Vertices the batch has storage for, queued or not.
    std::size_t storedVertices() const { return vertices_.capacity(); }
    // How many draws the last call of draw issued.
    std::size_t lastDraws() const { return lastDraws_; }

private:
    using Vertex = mazeHud::ArrayVertex;
    // What a run holds: shapes and the text of one atlas (texture 0 while
    // there is no text), the small shapes drawn from its opaque texel;
    // shapes, one or more of them too large to draw textured, drawn with
    // texturing off; or one picture.
    enum class RunKind { shapesAndText, largeShapes, picture };
    // What is added to a run.
    enum class Paint { smallShape, largeShape, text, picture };

    // Vertices [firstVertex, next run's firstVertex) and the triangles of
    // indices [firstIndex, next run's firstIndex), which index only those
    // vertices, share a kind, a texture (an atlas or a picture; 0: drawn
    // untextured) and a scissor (none: kept as found).
    struct Run {
        std::size_t firstVertex = 0;
        std::size_t firstIndex = 0;
        RunKind kind = RunKind::shapesAndText;
        std::uint32_t texture = 0;
        std::optional<Scissor> scissor;
    };

    // Whether the paint, of the texture (an atlas or a picture, or 0 for a
    // shape), may join the run.
    static bool joins(const Run& run, Paint paint, std::uint32_t texture);
    // A shape's paint by the area that it covers.
    static Paint shapePaint(double area);
    // The run that the paint of the texture goes into, with room for
    // `vertices` more: what is queued is drawn first when the batch would
    // hold more than kMostVertices.
    void openRun(Paint paint, std::uint32_t texture, std::size_t vertices);
    void shapeVertex(double x, double y, const PaintColour& colour);
    // The glyph's four vertices and two triangles, in the run open.
    void glyphQuad(const mazeHud::font::GlyphQuad& q, const std::array<float, 4>& rgba);
    void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);

    std::vector<Vertex> vertices_;
    std::vector<std::uint32_t> indices_;
    std::vector<Run> runs_;
    std::optional<Scissor> scissor_;
    Use use_;
    std::size_t glyphsLeft_ = kAnyGlyphs;
    std::size_t lastDraws_ = 0;
};

}  // namespace guiclient

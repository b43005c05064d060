/*
 * Sorts queued glyph quads into runs, one per texture within each placement, and draws them run by
 * run. While text is queued, runOf reads the GL state and finds or opens the run that add fills,
 * so the context must be current then too. draw replays the runs under their recorded placements,
 * puts the caller's state back and resets active_ and placements_ together, because runs refer to
 * placements by index. The runs' storage outlives the draw, and rememberDraw trims it by the sizes
 * draw reports.
 */
#include "client/draw/glyph_batch.h"

#include <algorithm>
#include <cstddef>

#include <SDL_opengl.h>

namespace mazeHud {

TextPlacement TextPlacement::current() {
    TextPlacement placement;
    glGetFloatv(GL_PROJECTION_MATRIX, placement.projection.data());
    glGetFloatv(GL_MODELVIEW_MATRIX, placement.modelView.data());
    glGetIntegerv(GL_SCISSOR_BOX, placement.scissorBox.data());
    placement.scissorTest = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    placement.depthTest = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    GLboolean depthWrite = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    placement.depthWrite = depthWrite == GL_TRUE;
    return placement;
}

void TextPlacement::applyOver(const TextPlacement& current) const {
    if (projection != current.projection) {
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection.data());
    }
    if (modelView != current.modelView) {
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(modelView.data());
    }
    if (scissorBox != current.scissorBox) glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
    if (scissorTest != current.scissorTest) {
        if (scissorTest) glEnable(GL_SCISSOR_TEST);
        else glDisable(GL_SCISSOR_TEST);
    }
    if (depthTest != current.depthTest) {
        if (depthTest) glEnable(GL_DEPTH_TEST);
        else glDisable(GL_DEPTH_TEST);
    }
    if (depthWrite != current.depthWrite) glDepthMask(depthWrite ? GL_TRUE : GL_FALSE);
}

GlyphBatch::Run& GlyphBatch::runOf(std::uint32_t texture) {
    const TextPlacement now = TextPlacement::current();
    // Only the latest placement is compared: text queued under A, B and A again makes three
    // placements, which keeps the last text drawn after B's.
    if (placements_.empty() || now != placements_.back()) {
        placements_.push_back(now);
        lastStart_ = active_;
    }
    // The search stops at active_ because the spare runs behind it still carry texture names from
    // earlier draws. After a change of placement the range is empty, so a new run is opened.
    const auto active = runs_.begin() + static_cast<std::ptrdiff_t>(active_);
    const auto start = runs_.begin() + static_cast<std::ptrdiff_t>(lastStart_);
    auto run = std::find_if(start, active, [texture](const Run& r) { return r.texture == texture; });
    if (run != active) return *run;
    // Growing runs_ can move every run, so the pointer add holds into one is good only until
    // another call opens a run.
    if (active_ == runs_.size()) runs_.emplace_back();
    Run& added = runs_[active_++];
    added.texture = texture;
    added.placement = placements_.size() - 1;
    return added;
}

std::size_t GlyphBatch::storedQuads() const {
    std::size_t quads = 0;
    for (const Run& run : runs_) quads += run.vertices.capacity() / 4;
    return quads;
}

void GlyphBatch::rememberDraw(std::size_t quads) {
    mostInSpan_ = std::max(mostInSpan_, quads);
    if (++drawsInSpan_ < kDrawsRemembered) return;
    const std::size_t needed = std::max(mostInSpan_, mostInLastSpan_);
    // With at most 100 quads needed, kept is 4096, and a run with room for 5000 shrinks to 100.
    // With 3000 needed, kept is 6000 and that run stays.
    const std::size_t kept = std::max(kAlwaysKeptQuads, 2 * needed);
    for (Run& run : runs_) {
        if (run.vertices.capacity() / 4 <= kept) continue;
        // The swap discards the run's contents, so this must run after draw has cleared every run.
        std::vector<ArrayVertex> smaller;
        smaller.reserve(4 * needed);
        run.vertices.swap(smaller);
    }
    if (quadIndices_.size() / 6 > kept) {
        // The indices that remain stay valid, since those of a quad depend only on its number.
        quadIndices_.resize(6 * needed);
        quadIndices_.shrink_to_fit();
    }
    mostInLastSpan_ = mostInSpan_;
    mostInSpan_ = 0;
    drawsInSpan_ = 0;
}

void GlyphBatch::draw() {
    if (empty()) return;
    // The matrices and the bound texture are put back by hand: the caller
    // may have filled the matrix stacks, and the texture attribute group is
    // far larger than the binding.
    const TextPlacement before = TextPlacement::current();
    GLint boundTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    std::size_t most = 0;
    TextPlacement applied = before;
    {
        const ArrayDrawing arrays(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_SCISSOR_BIT | GL_TRANSFORM_BIT);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        for (std::size_t i = 0; i < active_; ++i) {
            Run& run = runs_[i];
            const TextPlacement& placement = placements_[run.placement];
            if (placement != applied) {
                placement.applyOver(applied);
                applied = placement;
            }
            glBindTexture(GL_TEXTURE_2D, run.texture);
            arrays.pointAt(run.vertices.data());
            const std::size_t quads = run.vertices.size() / 4;
            const std::size_t indexed = quadIndices_.size() / 6;
            // With 10 quads indexed and 25 to draw, quads 10 to 24 are added, the first starting
            // at vertex 40.
            if (quads > indexed) {
                quadIndices_.resize(6 * quads);
                for (std::size_t q = indexed; q < quads; ++q)
                    writeQuadIndices(&quadIndices_[6 * q], static_cast<std::uint32_t>(4 * q));
            }
            arrays.drawTriangles(quadIndices_.data(), 6 * quads, 0, run.vertices.size());
            most = std::max(most, quads);
            // Clearing keeps the capacity and leaves the run empty, as runOf expects when it
            // reuses one.
            run.vertices.clear();
        }
        before.applyOver(applied);  // for the matrices: the rest comes back with the attributes
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundTexture));
    active_ = 0;
    placements_.clear();
    rememberDraw(most);
}

}  // namespace mazeHud

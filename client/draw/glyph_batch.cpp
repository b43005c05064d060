#include "client/draw/glyph_batch.h"

#include <algorithm>
#include <cstddef>

#include <SDL_opengl.h>

namespace mazeHud {

GlyphBatch::Run& GlyphBatch::runOf(std::uint32_t texture) {
    const auto active = runs_.begin() + static_cast<std::ptrdiff_t>(active_);
    auto run = std::find_if(runs_.begin(), active, [texture](const Run& r) { return r.texture == texture; });
    if (run != active) return *run;
    if (active_ == runs_.size()) runs_.emplace_back();
    Run& added = runs_[active_++];
    added.texture = texture;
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
    const std::size_t kept = std::max(kAlwaysKeptQuads, 2 * needed);
    for (Run& run : runs_) {
        if (run.vertices.capacity() / 4 <= kept) continue;
        std::vector<Vertex> smaller;
        smaller.reserve(4 * needed);
        run.vertices.swap(smaller);
    }
    mostInLastSpan_ = mostInSpan_;
    mostInSpan_ = 0;
    drawsInSpan_ = 0;
}

void GlyphBatch::draw() {
    if (empty()) return;
    std::size_t most = 0;
    glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    constexpr GLsizei stride = sizeof(Vertex);
    for (std::size_t i = 0; i < active_; ++i) {
        Run& run = runs_[i];
        const Vertex* v = run.vertices.data();
        glBindTexture(GL_TEXTURE_2D, run.texture);
        glVertexPointer(2, GL_FLOAT, stride, &v->x);
        glTexCoordPointer(2, GL_FLOAT, stride, &v->s);
        glColorPointer(4, GL_FLOAT, stride, &v->colour);
        glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(run.vertices.size()));
        most = std::max(most, run.vertices.size() / 4);
        run.vertices.clear();
    }
    active_ = 0;
    glPopClientAttrib();
    glPopAttrib();
    rememberDraw(most);
}

}  // namespace mazeHud

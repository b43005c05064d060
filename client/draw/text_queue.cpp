/*
 * Holds the one glyph batch that all queued text shares.
 */
#include "client/draw/text_queue.h"

namespace mazeHud {

GlyphBatch& glyphBatch() {
    static GlyphBatch batch;
    return batch;
}

void flushText() {
    glyphBatch().draw();
}

}  // namespace mazeHud

#include "client/draw/vertex_arrays.h"

#include <SDL_opengl.h>

namespace mazeHud {

ArrayDrawing::ArrayDrawing(unsigned savedAttributes) {
    glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT | savedAttributes);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
}

ArrayDrawing::~ArrayDrawing() {
    glPopClientAttrib();
    glPopAttrib();
}

void ArrayDrawing::pointAt(const ArrayVertex* vertices) const {
    constexpr GLsizei stride = sizeof(ArrayVertex);
    glVertexPointer(2, GL_FLOAT, stride, &vertices->x);
    glTexCoordPointer(2, GL_FLOAT, stride, &vertices->s);
    glColorPointer(4, GL_FLOAT, stride, &vertices->r);
}

}  // namespace mazeHud

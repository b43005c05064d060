/*
 * Sets up the client arrays for one interleaved vertex layout and draws indexed triangles from
 * them. The constructor pushes both state stacks and the destructor pops them, so holders must
 * nest; pointAt comes before drawTriangles.
 */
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

void ArrayDrawing::drawTriangles(const std::uint32_t* indices, std::size_t count, std::size_t firstVertex,
                                 std::size_t endVertex) const {
    // An endVertex of 0 would wrap round to a huge number in the subtraction below.
    if (count == 0 || endVertex <= firstVertex) return;
    // OpenGL counts the end of the range in: vertices [4, 8) are passed as 4 to 7.
    glDrawRangeElements(GL_TRIANGLES, static_cast<GLuint>(firstVertex), static_cast<GLuint>(endVertex - 1),
                        static_cast<GLsizei>(count), GL_UNSIGNED_INT, indices);
}

}  // namespace mazeHud

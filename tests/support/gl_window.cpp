/*
 * Opens a hidden OpenGL window and reads its pixels back so that tests can check what was drawn.
 * Construction stops at the first failure, leaving context_ null. The drawing and reading methods
 * work on whatever context is current, so makeCurrent() should succeed first. OpenGL counts rows
 * from the bottom, so the pixel readers and project() flip y to match begin2D's downward axis.
 */
#include "tests/support/gl_window.h"

#include <vector>

#include <SDL_opengl.h>

GlWindow::GlWindow(int width, int height, int samples) {
    // Video stays up until the test program ends: shutting it down unloads
    // the GL driver, whose one-time allocations would then look like leaks.
    static const bool videoReady = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!videoReady) return;
    // SDL applies these attributes when the window and context are created, so they have to be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);
    window_ = SDL_CreateWindow("test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window_) return;
    context_ = SDL_GL_CreateContext(window_);
    // The drawable can be larger than the requested size on a high-density display, and viewport
    // and readback count its pixels.
    SDL_GL_GetDrawableSize(window_, &width_, &height_);
}

GlWindow::~GlWindow() {
    // The context goes before the window it was made for.
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
}

bool GlWindow::makeCurrent() const {
    return context_ && SDL_GL_MakeCurrent(window_, context_) == 0;
}

void GlWindow::begin2D() const {
    glViewport(0, 0, width_, height_);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Passing the height as bottom and 0 as top makes y grow downwards.
    glOrtho(0, width_, height_, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

std::array<int, 3> GlWindow::pixel(int x, int y) const {
    unsigned char rgb[3] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // In a drawable 128 pixels high, y = 0 reads OpenGL row 127.
    glReadPixels(x, height_ - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return {rgb[0], rgb[1], rgb[2]};
}

std::vector<std::array<int, 3>> GlWindow::region(int x, int y, int width, int height) const {
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    // The default alignment of 4 would pad rows whose byte count is not a multiple of 4 and
    // overrun the tightly sized buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // OpenGL wants the rectangle's lower edge: y = 10 and height 20 in 128 rows start at row 98.
    glReadPixels(x, height_ - y - height, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    std::vector<std::array<int, 3>> colours;
    // Rows arrive bottom first, so they are walked backwards to return the top row first.
    for (int row = height - 1; row >= 0; --row)
        for (int column = 0; column < width; ++column) {
            const std::size_t at = (static_cast<std::size_t>(row) * width + column) * 3;
            colours.push_back({rgb[at], rgb[at + 1], rgb[at + 2]});
        }
    return colours;
}

int GlWindow::litPixels(int x, int y, int width, int height, int minimumSum) const {
    int lit = 0;
    for (const auto& c : region(x, y, width, height))
        if (c[0] + c[1] + c[2] >= minimumSum) ++lit;
    return lit;
}

std::array<int, 3> GlWindow::brightest(int x, int y, int width, int height) const {
    std::array<int, 3> best{0, 0, 0};
    // The strict comparison keeps the first of equally bright pixels.
    for (const auto& c : region(x, y, width, height))
        if (c[0] + c[1] + c[2] > best[0] + best[1] + best[2]) best = c;
    return best;
}

SDL_Point GlWindow::project(double x, double y, double z) const {
    double m[16], pr[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    // OpenGL stores matrices by column, so m[12] to m[14] hold the translation.
    const double eye[4] = {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
                           m[2] * x + m[6] * y + m[10] * z + m[14], 1};
    double clip[4];
    for (int r = 0; r < 4; ++r) clip[r] = pr[r] * eye[0] + pr[4 + r] * eye[1] + pr[8 + r] * eye[2] + pr[12 + r];
    // Dividing by clip[3] gives -1 to 1 across the view; 0 lands at half the width. A point in the
    // camera's plane has no usable result, as clip[3] is 0 there.
    return {static_cast<int>((clip[0] / clip[3] + 1) / 2 * width_),
            static_cast<int>((1 - clip[1] / clip[3]) / 2 * height_)};
}

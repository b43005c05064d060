#pragma once
// A small hidden window with an OpenGL context for drawing tests and
// benchmarks, with a 2D projection in pixels (y downwards) and helpers to
// read back what was drawn.
#include <array>
#include <vector>

#include <SDL.h>

class GlWindow {
public:
    // With `samples` above 0, the window is multisampled that many times.
    explicit GlWindow(int width = 256, int height = 128, int samples = 0);
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    bool ok() const { return context_ != nullptr; }
    SDL_Window* window() const { return window_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Makes the window's context the current one; false when that fails.
    bool makeCurrent() const;

    // Clears to black and sets the 2D projection of the drawable, blending on.
    void begin2D() const;
    // The RGB colour at (x, y) in 2D coordinates (y downwards) of the back buffer.
    std::array<int, 3> pixel(int x, int y) const;
    // The colours of the rectangle's pixels, row by row from the top.
    std::vector<std::array<int, 3>> region(int x, int y, int width, int height) const;
    // How many pixels of the rectangle have a channel sum of at least minimumSum.
    int litPixels(int x, int y, int width, int height, int minimumSum = 1) const;
    // The pixel of the rectangle with the largest channel sum.
    std::array<int, 3> brightest(int x, int y, int width, int height) const;
    // The window pixel (y downwards) that the point lands on through the
    // current model-view and projection matrices.
    SDL_Point project(double x, double y, double z) const;

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    int width_ = 0, height_ = 0;
};

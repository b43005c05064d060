/*
 * Turns the lighting's clock into a brightness, scales the sky colour by it, and clears the frame
 * and its depth and stencil buffers for drawing.
 */
#include "client/sky.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <SDL_opengl.h>

double skyFactor(double clock) {
    const double angle = (clock - 6) / 12 * std::numbers::pi;
    // Clock 6 gives 0.12 + 0.88 * 0.35 = 0.428; clock 12 is clamped to full brightness and clock 0
    // to 0.12.
    return 0.12 + 0.88 * std::clamp(2 * std::sin(angle) + 0.35, 0.0, 1.0);
}

zan::Color3 skyColour(const zan::LightingParams& lighting) {
    const double k = skyFactor(lighting.clock);
    const auto channel = [k](double value) { return std::clamp(value * k, 0.0, 1.0); };
    return {channel(lighting.sky.r), channel(lighting.sky.g), channel(lighting.sky.b)};
}

void clearWorld(zan::Color3 sky, int width, int height) {
    glViewport(0, 0, width, height);
    glClearColor(static_cast<GLclampf>(sky.r), static_cast<GLclampf>(sky.g), static_cast<GLclampf>(sky.b), 1);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_MULTISAMPLE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
}

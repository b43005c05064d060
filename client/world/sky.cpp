/*
 * Derives a daylight factor from the clock, scales the sky colour by it and prepares the buffers.
 * The stencil is cleared to 0, the value the shadow pass tests for.
 */
#include "client/world/sky.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <SDL_opengl.h>

double sunlight(double clock) {
    const double angle = (clock - 6) / 12 * std::numbers::pi;
    // The sum passes 1 while the sine is above 0.325, so the clamp holds full sun from about 7:16
    // to 16:44; it reaches 0 at about 18:40.
    return std::clamp(2 * std::sin(angle) + 0.35, 0.0, 1.0);
}

double skyFactor(double clock) {
    return 0.12 + 0.88 * sunlight(clock);
}

zan::Color3 scaledColour(zan::Color3 colour, double factor) {
    const auto channel = [factor](double value) { return std::clamp(value * factor, 0.0, 1.0); };
    return {channel(colour.r), channel(colour.g), channel(colour.b)};
}

zan::Color3 skyColour(const zan::LightingParams& lighting) {
    return scaledColour(lighting.sky, skyFactor(lighting.clock));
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

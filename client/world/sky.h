#pragma once
// The start of the world pass: viewport, sky colour and cleared buffers.
#include "client/world/lighting.h"

// How much the sun shines at the time of day (hours): 0 at night, 0.35 at
// 6 and 18 o'clock, 1 from late morning to the afternoon.
double sunlight(double clock);

// How much daylight the sky shows at the time of day (hours): 0.12 at
// night up to 1 in the day.
double skyFactor(double clock);

// The colour times factor, each channel clamped to 0..1.
zan::Color3 scaledColour(zan::Color3 colour, double factor);

// The clear colour of the sky: the lighting's sky colour times skyFactor,
// each channel clamped to 0..1.
zan::Color3 skyColour(const zan::LightingParams& lighting);

// Sets the viewport to the drawable size, clears colour (to `sky`), depth and
// stencil, and turns on depth testing, multisampling and back-face culling.
void clearWorld(zan::Color3 sky, int width, int height);

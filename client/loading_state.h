#pragma once
// The loading screen's progress, as the session works it out once a frame:
// the pictures taken in, the progress bar's target and its easing, the
// status line, the end of loading and the fade-out.
#include <cstddef>

#include "client/asset_pump.h"
#include "client/frame_clock.h"
#include "client/hud/hud.h"
#include "client/hud/loading_screen.h"

// Loading ends this long after the welcome at the earliest ...
constexpr double kShortestLoading = 1.2;
// ... and this long after it whatever is still missing.
constexpr double kLongestLoading = 25;
// The overlay's own pictures count as settled this long after the welcome.
constexpr double kPictureWait = 6;
// The screen's opacity falls this much a second once loading has ended.
constexpr double kFadePerSecond = 2.5;

// The catalog meshes the world asked for, and those of them not in yet.
struct MeshProgress {
    std::size_t total = 0;
    std::size_t pending = 0;
};
MeshProgress meshProgress(const MeshAssets& assets);

// The frame's loading step after the welcome: progress, status, the end of
// loading and the fade, and the logo's spin, for the frame's clock; the
// screen's downloads are only looked at, never waited for.
void advanceLoading(loading::Screen& screen, MeshProgress meshes, double now, double dt);

// The whole loading step of a frame: whether the overlay's pictures are in,
// then (once welcomed) the finished downloads turned into textures and the
// progress advanced. Collects with zero waits.
void updateLoading(loading::Screen& screen, const MeshAssets& assets, const social::Hud& hud, const FrameClock& frame);

#pragma once
// A frame limit for displays where the swap interval does not hold (a
// virtual X server, some drivers): there the buffer swap returns at once and
// the loop would draw as fast as the processor allows. Where vsync works the
// swap already waits for the display and the pacer never sleeps.
#include <chrono>

using FrameTime = std::chrono::steady_clock::time_point;

// Frames start at least this far apart: at most 60 a second.
constexpr std::chrono::nanoseconds kMinFramePeriod{16'666'667};

// Waits shorter than this are not taken. A display at 60 Hz ends its frames
// close to the period, and a short sleep there would only make the swap miss
// its blank.
constexpr std::chrono::nanoseconds kFrameWaitSlack{1'000'000};

// How long to wait before the next frame when the previous frame started at
// `previous` and it is now `now`: the rest of the period, or zero when that
// is within the slack.
std::chrono::nanoseconds frameWait(FrameTime previous, FrameTime now);

class FramePacer {
public:
    // Called once per frame after the buffer swap: sleeps out the rest of
    // the frame period when the swap came back early.
    void afterSwap();

private:
    FrameTime frameStart_{};
};

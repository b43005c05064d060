#pragma once
// The session clock and the drawable size of the frame being made.
#include <algorithm>

struct FrameClock {
    double now = 0;       // seconds since the session start, read once at the top of the frame
    double previous = 0;  // the previous frame's now
    double dt = 0;        // this frame's step, 0 to 0.1 s
    int width = 0;        // drawable size; events see the previous frame's reading
    int height = 0;

    // The step since the previous frame, kept within 0 to 0.1 s.
    void step() {
        dt = std::clamp(now - previous, 0.0, 0.1);
        previous = now;
    }
};

/*
 * Sleeps out what is left of the frame period after a swap and takes the time of waking as the
 * next start.
 */
#include "client/frame_pacer.h"

#include <thread>

std::chrono::nanoseconds frameWait(FrameTime previous, FrameTime now) {
    // A swap back after 10 ms leaves about 6.7 ms to wait; after 16 ms the remaining 0.67 ms is
    // skipped.
    const std::chrono::nanoseconds rest = previous + kMinFramePeriod - now;
    return rest > kFrameWaitSlack ? rest : std::chrono::nanoseconds{0};
}

void FramePacer::afterSwap() {
    FrameTime now = std::chrono::steady_clock::now();
    const std::chrono::nanoseconds wait = frameWait(frameStart_, now);
    if (wait.count() > 0) {
        std::this_thread::sleep_for(wait);
        now = std::chrono::steady_clock::now();
    }
    frameStart_ = now;
}

// The frame pacer: how long it waits for the rest of a sixtieth of a second,
// and that the first frame does not wait.
#include "client/frame_pacer.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

TEST(FramePacer, WaitsOutTheRestOfASixtiethOfASecondBeyondTheSlack) {
    const FrameTime start{milliseconds(5000)};
    const struct {
        microseconds elapsed;  // since the previous frame started
        microseconds wait;
    } cases[] = {
        {microseconds(0), microseconds(16'666)},      // the swap came back at once
        {microseconds(2'000), microseconds(14'666)},  // an idle frame under a virtual display
        {microseconds(15'600), microseconds(1'066)},  // just beyond the slack
        {microseconds(15'700), microseconds(0)},      // within the slack: a 60 Hz blank
        {microseconds(16'667), microseconds(0)},      // vsync held
        {microseconds(40'000), microseconds(0)},      // a slow frame never waits
    };
    for (const auto& c : cases) {
        const auto wait = frameWait(start, start + c.elapsed);
        EXPECT_EQ(std::chrono::duration_cast<microseconds>(wait), c.wait) << c.elapsed.count() << " us";
    }
}

TEST(FramePacer, TheFirstFrameDoesNotWait) {
    // A pacer that has seen no frame yet starts from the clock's epoch.
    EXPECT_EQ(frameWait(FrameTime{}, std::chrono::steady_clock::now()).count(), 0);
}

}  // namespace

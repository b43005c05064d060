// The sky's colour by the time of day: the daylight factor on the clock, and
// the lighting's sky colour scaled by it and clamped.
#include <gtest/gtest.h>

#include "client/world/sky.h"

namespace {

TEST(Sky, DaylightFactorFollowsTheClock) {
    EXPECT_DOUBLE_EQ(skyFactor(14), 1.0);         // afternoon: full daylight
    EXPECT_DOUBLE_EQ(skyFactor(0), 0.12);         // midnight
    EXPECT_NEAR(skyFactor(6), 0.12 + 0.88 * 0.35, 1e-12);  // sunrise
    EXPECT_DOUBLE_EQ(skyFactor(12), 1.0);
}

TEST(Sky, ColourIsTheSkyTimesDaylightClamped) {
    zan::LightingParams lighting;
    const zan::Color3 day = skyColour(lighting);
    EXPECT_DOUBLE_EQ(day.r, 0.53);
    EXPECT_DOUBLE_EQ(day.b, 0.92);
    lighting.clock = 0;
    lighting.sky = {2, -1, 0.5};
    const zan::Color3 night = skyColour(lighting);
    EXPECT_DOUBLE_EQ(night.r, 0.24);
    EXPECT_DOUBLE_EQ(night.g, 0);
    EXPECT_DOUBLE_EQ(night.b, 0.06);
}

}  // namespace

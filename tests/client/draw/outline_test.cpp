// The rounded-rectangle outlines that GUI items and overlay panels are
// filled and ringed along.
#include "client/draw/outline.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(RoundedPath, AlwaysTwentyEightPointsWithTheRadiusHeld) {
    const guiclient::Outline square = guiclient::roundedPath(10, 20, 40, 20, -5);
    ASSERT_EQ(square.size(), 28u);
    EXPECT_EQ(square[0], (std::pair<double, double>{50, 20}));   // top right corner
    EXPECT_EQ(square[6], (std::pair<double, double>{50, 20}));
    EXPECT_EQ(square[27], (std::pair<double, double>{10, 20}));  // top left corner
    // A radius above half the shorter side gives half-round ends.
    const guiclient::Outline round = guiclient::roundedPath(0, 0, 40, 20, 100);
    ASSERT_EQ(round.size(), 28u);
    EXPECT_DOUBLE_EQ(round[0].first, 30);
    EXPECT_DOUBLE_EQ(round[0].second, 0);
    EXPECT_DOUBLE_EQ(round[6].first, 40);
    EXPECT_DOUBLE_EQ(round[6].second, 10);
}

}  // namespace

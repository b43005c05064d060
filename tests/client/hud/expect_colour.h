#pragma once
// A read-back colour that matches the expected one within one level a
// channel, the rounding a blend may add.
#include <array>

#include <gtest/gtest.h>

inline void expectNear(const std::array<int, 3>& actual, const std::array<int, 3>& expected) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1) << "channel " << i;
}

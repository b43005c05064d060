#pragma once
// The colour of a health bar's filled part, the same in the own health panel
// and in the bars over the other players' characters.
#include "core/value.h"

// Red at no health, yellow at half, green at full.
inline zan::Color3 healthColour(double hp) {
    const double r = hp <= 0.5 ? 1 : 2 * (1 - hp);
    const double g = hp <= 0.5 ? 2 * hp : 1;
    return {0.9 * r, 0.8 * g, 0.15};
}

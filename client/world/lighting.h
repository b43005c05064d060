#pragma once
// The world lighting that snapshots carry.
#include "core/value.h"

namespace zan {

class Json;

struct LightingParams {
    Color3 ambient{0.42, 0.44, 0.5};
    Color3 sun{0.85, 0.82, 0.74};
    Color3 sky{0.53, 0.74, 0.92};
    Color3 fog{0.53, 0.74, 0.92};
    double brightness = 1;
    double clock = 14;  // time of day in hours
    double fogStart = 120;
    double fogEnd = 480;

    // The lighting of a snapshot's "lighting" object; every member missing or
    // malformed there takes its default.
    static LightingParams fromJson(const Json& object);
};

}  // namespace zan

#include "client/world/lighting.h"

#include "core/json.h"

namespace zan {

namespace {

// A lighting colour: taken only from an array of exactly three elements,
// each element that is no number keeping its component's default.
Color3 lightingColour(const Json& member, Color3 fallback) {
    const Json::Array& elements = member.array();
    if (elements.size() != 3) return fallback;
    return {elements[0].num(fallback.r), elements[1].num(fallback.g), elements[2].num(fallback.b)};
}

}  // namespace

LightingParams LightingParams::fromJson(const Json& object) {
    LightingParams lighting;
    lighting.ambient = lightingColour(object.at("ambient"), lighting.ambient);
    lighting.sun = lightingColour(object.at("sun"), lighting.sun);
    lighting.sky = lightingColour(object.at("sky"), lighting.sky);
    lighting.fog = lightingColour(object.at("fog"), lighting.fog);
    lighting.brightness = object.at("brightness").num(lighting.brightness);
    lighting.clock = object.at("clock").num(lighting.clock);
    lighting.fogStart = object.at("fogStart").num(lighting.fogStart);
    lighting.fogEnd = object.at("fogEnd").num(lighting.fogEnd);
    return lighting;
}

}  // namespace zan

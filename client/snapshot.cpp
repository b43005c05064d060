#include "client/snapshot.h"

#include <algorithm>
#include <array>

#include "core/json_int.h"

namespace {

using zan::Json;
using Triple = std::array<double, 3>;

// Integer members are the number truncated to 64 bits, of which the low 32
// bits are kept (a well-defined wrap once the 64-bit range is checked).
std::int64_t wideInteger(const Json& value) {
    return zan::jsonInteger<std::int64_t>(value, 0);
}

std::int32_t itemId(const Json& value) {
    return static_cast<std::int32_t>(wideInteger(value));
}

// A part's three-number member: component i is the array's element i (0 when
// that element is no number) when the array is long enough, else the default.
Triple partTriple(const Json& member, Triple fallback) {
    const Json::Array& elements = member.array();
    for (std::size_t i = 0; i < 3 && i < elements.size(); ++i) fallback[i] = elements[i].num(0);
    return fallback;
}

zan::Vec3 partVec3(const Json& member, zan::Vec3 fallback) {
    const Triple t = partTriple(member, {fallback.x, fallback.y, fallback.z});
    return {t[0], t[1], t[2]};
}

DrawPart parsePart(const Json& record) {
    DrawPart part;
    const Json::Object& members = record.object();
    part.name = record.at("n").str(part.name);
    part.model = record.at("m").str(part.model);
    part.face = record.at("f").str(part.face);
    part.position = partVec3(record.at("p"), part.position);
    part.size = partVec3(record.at("s"), part.size);
    const Triple colour = partTriple(record.at("c"), {part.colour.r, part.colour.g, part.colour.b});
    part.colour = {colour[0], colour[1], colour[2]};
    part.transparency = record.at("t").num(0);
    part.yaw = record.at("r").num(0);
    part.origin = partVec3(record.at("o"), part.origin);
    part.rotation = partVec3(record.at("q"), part.rotation);
    part.hasYaw = members.contains("r");
    part.id = readPartId(record.at("id"));
    part.mesh = itemId(record.at("mesh"));
    part.tex = record.at("tex").boolean(false);
    part.shirt = itemId(record.at("sh"));
    part.pants = itemId(record.at("pa"));
    part.tshirt = itemId(record.at("ts"));
    part.hasArm = members.contains("ar");
    part.armAngle = record.at("ar").num(0);
    if (members.contains("hp")) part.hp = record.at("hp").num(0);
    return part;
}

}  // namespace

std::size_t partFootprint(const DrawPart& part) {
    return sizeof(DrawPart) + part.name.size() + part.model.size() + part.face.size();
}

std::uint32_t readPartId(const Json& value) {
    return static_cast<std::uint32_t>(wideInteger(value));
}

std::vector<DrawPart> parseSnapshot(const Json& message) {
    const Json::Array& records = message.at("parts").array();
    std::vector<DrawPart> parts;
    // The array comes from the network: reserve no more than the budget holds.
    parts.reserve(std::min(records.size(), partBudgetBytes / sizeof(DrawPart)));
    std::size_t bytes = 0;
    for (const Json& record : records) {
        DrawPart part = parsePart(record);
        bytes += partFootprint(part);
        if (bytes > partBudgetBytes) break;
        parts.push_back(std::move(part));
    }
    return parts;
}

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

// The part member that a record key names; members the part does not know
// are skipped.
enum class Member { None, Name, Model, Face, Position, Size, Colour, Transparency, Yaw, Origin, Rotation, Id,
                    Mesh, Tex, Shirt, Pants, TShirt, Arm, Hp };

Member memberOf(const std::string& key) {
    switch (key.size()) {
    case 1:
        switch (key[0]) {
        case 'n': return Member::Name;
        case 'm': return Member::Model;
        case 'f': return Member::Face;
        case 'p': return Member::Position;
        case 's': return Member::Size;
        case 'c': return Member::Colour;
        case 't': return Member::Transparency;
        case 'r': return Member::Yaw;
        case 'o': return Member::Origin;
        case 'q': return Member::Rotation;
        default: return Member::None;
        }
    case 2:
        if (key == "id") return Member::Id;
        if (key == "sh") return Member::Shirt;
        if (key == "pa") return Member::Pants;
        if (key == "ts") return Member::TShirt;
        if (key == "ar") return Member::Arm;
        if (key == "hp") return Member::Hp;
        return Member::None;
    case 3: return key == "tex" ? Member::Tex : Member::None;
    case 4: return key == "mesh" ? Member::Mesh : Member::None;
    default: return Member::None;
    }
}

// One pass over the record's members; a member that is missing keeps the
// part's default.
DrawPart parsePart(const Json& record) {
    DrawPart part;
    for (const auto& [key, value] : record.object()) {
        switch (memberOf(key)) {
        case Member::None: break;
        case Member::Name: part.name = value.str(part.name); break;
        case Member::Model: part.model = value.str(part.model); break;
        case Member::Face: part.face = value.str(part.face); break;
        case Member::Position: part.position = partVec3(value, part.position); break;
        case Member::Size: part.size = partVec3(value, part.size); break;
        case Member::Colour: {
            const Triple colour = partTriple(value, {part.colour.r, part.colour.g, part.colour.b});
            part.colour = {colour[0], colour[1], colour[2]};
            break;
        }
        case Member::Transparency: part.transparency = value.num(0); break;
        case Member::Yaw:
            part.yaw = value.num(0);
            part.hasYaw = true;
            break;
        case Member::Origin: part.origin = partVec3(value, part.origin); break;
        case Member::Rotation: part.rotation = partVec3(value, part.rotation); break;
        case Member::Id: part.id = readPartId(value); break;
        case Member::Mesh: part.mesh = itemId(value); break;
        case Member::Tex: part.tex = value.boolean(false); break;
        case Member::Shirt: part.shirt = itemId(value); break;
        case Member::Pants: part.pants = itemId(value); break;
        case Member::TShirt: part.tshirt = itemId(value); break;
        case Member::Arm:
            part.armAngle = value.num(0);
            part.hasArm = true;
            break;
        case Member::Hp: part.hp = value.num(0); break;
        }
    }
    return part;
}

}  // namespace

SnapParts::SnapParts(std::vector<DrawPart> parts) {
    parts_.reserve(parts.size());
    for (DrawPart& part : parts) parts_.push_back(std::make_shared<const DrawPart>(std::move(part)));
}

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

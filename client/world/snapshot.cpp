#include "client/world/snapshot.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string_view>

#include "core/json_int.h"
#include "core/json_reader.h"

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

// The part member that a record key names; members the part does not know
// are skipped.
enum class Member { None, Name, Model, Face, Position, Size, Colour, Transparency, Yaw, Origin, Rotation, Id,
                    Mesh, Tex, Shirt, Pants, TShirt, Arm, Hp };

Member memberOf(std::string_view key) {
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

bool isTriple(Member member) {
    return member == Member::Position || member == Member::Size || member == Member::Colour ||
           member == Member::Origin || member == Member::Rotation;
}

bool isString(Member member) {
    return member == Member::Name || member == Member::Model || member == Member::Face;
}

// A three-number member from the first `count` numbers of its array (an
// element that is no number given as 0); the components past them keep
// the member's default.
void setTriple(DrawPart& part, Member member, const double* components, std::size_t count) {
    static const DrawPart defaults;
    const auto fill = [&](zan::Vec3 v) {
        Triple t{v.x, v.y, v.z};
        for (std::size_t i = 0; i < count && i < 3; ++i) t[i] = components[i];
        return zan::Vec3{t[0], t[1], t[2]};
    };
    switch (member) {
    case Member::Position: part.position = fill(defaults.position); break;
    case Member::Size: part.size = fill(defaults.size); break;
    case Member::Origin: part.origin = fill(defaults.origin); break;
    case Member::Rotation: part.rotation = fill(defaults.rotation); break;
    case Member::Colour: {
        const zan::Vec3 c = fill({defaults.colour.r, defaults.colour.g, defaults.colour.b});
        part.colour = {c.x, c.y, c.z};
        break;
    }
    default: break;
    }
}

// A string member: the string, or the member's default for any other value.
void setString(DrawPart& part, Member member, const std::string* text) {
    static const DrawPart defaults;
    switch (member) {
    case Member::Name: part.name = text ? *text : defaults.name; break;
    case Member::Model: part.model = text ? *text : defaults.model; break;
    case Member::Face: part.face = text ? *text : defaults.face; break;
    default: break;
    }
}

// Sets the part's member from the record's value for it, as if the record
// held that key once.
void setMember(DrawPart& part, Member member, const Json& value) {
    if (isTriple(member)) {
        const Json::Array& elements = value.array();
        double components[3] = {};
        const std::size_t count = std::min<std::size_t>(elements.size(), 3);
        for (std::size_t i = 0; i < count; ++i) components[i] = elements[i].num(0);
        setTriple(part, member, components, count);
        return;
    }
    if (isString(member)) {
        setString(part, member, std::get_if<std::string>(&value.value));
        return;
    }
    switch (member) {
    case Member::Transparency: part.transparency = value.num(0); break;
    case Member::Yaw:
        part.yaw = value.num(0);
        part.hasYaw = true;
        break;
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
    default: break;
    }
}

// One pass over the record's members; a member that is missing keeps the
// part's default.
DrawPart parsePart(const Json& record) {
    DrawPart part;
    for (const auto& [key, value] : record.object()) setMember(part, memberOf(key), value);
    return part;
}

// The string member a key names.
std::string& stringMember(DrawPart& part, Member member) {
    switch (member) {
    case Member::Name: return part.name;
    case Member::Model: return part.model;
    default: return part.face;
    }
}

// The same record read from the text: a member named more than once takes
// its last value, as the record's JSON object does.
DrawPart readPart(zan::JsonReader& reader, std::string& scratch) {
    DrawPart part;
    if (!reader.next('{')) {
        reader.value();
        return part;
    }
    if (!reader.openObject()) return part;
    do {
        const Member member = memberOf(reader.memberName(scratch));
        if (isTriple(member) && reader.next('[')) {
            double components[3] = {};
            std::size_t count = 0;
            if (reader.openArray()) {
                do {
                    double number = 0;
                    const bool isNumber = reader.number(number);
                    if (count < 3) components[count++] = isNumber ? number : 0;
                } while (reader.nextElement());
            }
            setTriple(part, member, components, count);
        } else if (isString(member) && reader.next('"')) {
            reader.str(stringMember(part, member));
        } else {
            setMember(part, member, reader.value());
        }
    } while (reader.nextMember());
    return part;
}

// Collects parts up to partBudgetBytes; the parts past it are dropped.
class PartCollector {
public:
    void reserve(std::size_t records) { parts_.reserve(std::min(records, partBudgetBytes / sizeof(DrawPart))); }
    void add(DrawPart part) {
        if (full_) return;
        bytes_ += partFootprint(part);
        if (bytes_ > partBudgetBytes) {
            full_ = true;
            return;
        }
        parts_.push_back(std::move(part));
    }
    std::vector<DrawPart> take() { return std::move(parts_); }

private:
    std::vector<DrawPart> parts_;
    std::size_t bytes_ = 0;
    bool full_ = false;
};

}  // namespace

SnapParts::SnapParts(std::vector<DrawPart> parts) {
    std::stable_sort(parts.begin(), parts.end(), [](const DrawPart& a, const DrawPart& b) { return a.id < b.id; });
    std::vector<SharedPart> shared;
    shared.reserve(parts.size());
    for (DrawPart& part : parts) shared.push_back(std::make_shared<const DrawPart>(std::move(part)));
    parts_ = std::make_shared<const std::vector<SharedPart>>(std::move(shared));
}

namespace {

bool sameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool sameBits(const zan::Vec3& a, const zan::Vec3& b) {
    return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z);
}

}  // namespace

bool samePart(const DrawPart& a, const DrawPart& b) {
    // The members that change most often come first.
    return a.id == b.id && sameBits(a.position, b.position) && sameBits(a.rotation, b.rotation) &&
           sameBits(a.yaw, b.yaw) && sameBits(a.origin, b.origin) && sameBits(a.armAngle, b.armAngle) &&
           sameBits(a.hp, b.hp) && sameBits(a.transparency, b.transparency) && sameBits(a.size, b.size) &&
           sameBits(a.colour.r, b.colour.r) && sameBits(a.colour.g, b.colour.g) &&
           sameBits(a.colour.b, b.colour.b) && a.hasYaw == b.hasYaw && a.hasArm == b.hasArm && a.mesh == b.mesh &&
           a.tex == b.tex && a.shirt == b.shirt && a.pants == b.pants && a.tshirt == b.tshirt && a.name == b.name &&
           a.model == b.model && a.face == b.face;
}

std::size_t partFootprint(const DrawPart& part) {
    return sizeof(DrawPart) + part.name.size() + part.model.size() + part.face.size();
}

std::uint32_t readPartId(const Json& value) {
    return static_cast<std::uint32_t>(wideInteger(value));
}

std::vector<DrawPart> parseSnapshot(const Json& message) {
    const Json::Array& records = message.at("parts").array();
    PartCollector parts;
    // The array comes from the network: reserve no more than the budget holds.
    parts.reserve(records.size());
    for (const Json& record : records) parts.add(parsePart(record));
    return parts.take();
}

std::vector<DrawPart> readSnapshotParts(zan::JsonReader& reader) {
    PartCollector parts;
    if (!reader.next('[')) {
        reader.value();
        return parts.take();
    }
    std::string scratch;  // for member names with escapes
    if (reader.openArray()) {
        do parts.add(readPart(reader, scratch));
        while (reader.nextElement());
    }
    return parts.take();
}

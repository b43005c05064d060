#pragma once
// The world as "snapshot" messages describe it: the flat part records, the
// buffered snaps, and the reader of a message's parts.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/json_reader.h"
#include "core/value.h"

// One renderable part, a plain copyable value. A part whose record carried a
// yaw ("r") is a character part.
struct DrawPart {
    std::string name;           // "n"; character body parts are "Head", "Torso", ...
    std::string model;          // "m"; a character's parts carry the player's name
    std::string face = "smile"; // "f"; face picture of a character head, "none" for none
    zan::Vec3 position;         // "p": centre in world units
    zan::Vec3 size{1, 1, 1};    // "s": full extents
    zan::Color3 colour{0.6, 0.6, 0.6};  // "c"
    double transparency = 0;    // "t": 1 or more is not drawn
    double yaw = 0;             // "r": turn of a character part about the vertical axis, radians
    zan::Vec3 origin;           // "o": the character's origin, the pivot of its yaw
    zan::Vec3 rotation;         // "q": turn of a plain part about x, y, z in degrees
    bool hasYaw = false;        // the record had an "r" member of any type
    std::uint32_t id = 0;       // "id": identity across snapshots; 0 = none
    std::int32_t mesh = 0;      // "mesh": catalog item whose mesh replaces the shape
    bool tex = false;           // "tex": the catalog mesh's picture is wanted
    std::int32_t shirt = 0;     // "sh": clothing item ids
    std::int32_t pants = 0;     // "pa"
    std::int32_t tshirt = 0;    // "ts"
    bool hasArm = false;        // the record had an "ar" member of any type
    double armAngle = 0;        // "ar": arm angle in degrees while holding a tool
    double hp = -1;             // "hp": health 0..1; -1 absent, 0 present but no number
};

// A part as the part map and the buffered snaps hold it: never changed once
// made, so that every snap shares the parts that did not change since the one
// before instead of copying the whole map.
using SharedPart = std::shared_ptr<const DrawPart>;

// The parts of one buffered snap, in ascending id order, read as plain parts.
class SnapParts {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = DrawPart;
        using difference_type = std::ptrdiff_t;
        using pointer = const DrawPart*;
        using reference = const DrawPart&;

        Iterator() = default;
        explicit Iterator(std::vector<SharedPart>::const_iterator at) : at_(at) {}
        const DrawPart& operator*() const { return **at_; }
        const DrawPart* operator->() const { return at_->get(); }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        Iterator operator++(int) { return Iterator(at_++); }
        bool operator==(const Iterator&) const = default;

    private:
        std::vector<SharedPart>::const_iterator at_;
    };

    SnapParts() : SnapParts(std::vector<SharedPart>()) {}
    explicit SnapParts(std::vector<SharedPart> parts)
        : parts_(std::make_shared<const std::vector<SharedPart>>(std::move(parts))) {}
    // A snap of parts of its own (tests and tools build snaps this way),
    // put in ascending id order; parts of one id keep their order.
    SnapParts(std::vector<DrawPart> parts);
    SnapParts(std::initializer_list<DrawPart> parts) : SnapParts(std::vector<DrawPart>(parts)) {}

    std::size_t size() const { return parts_->size(); }
    bool empty() const { return parts_->empty(); }
    const DrawPart& operator[](std::size_t i) const { return *(*parts_)[i]; }
    Iterator begin() const { return Iterator(parts_->begin()); }
    Iterator end() const { return Iterator(parts_->end()); }

    // The list itself, shared by the copies of this snap: two snaps are
    // the same when they share it.
    using Shared = std::shared_ptr<const std::vector<SharedPart>>;
    const Shared& shared() const { return parts_; }

private:
    Shared parts_;
};

// One buffered snapshot: the server time and the whole part map at that
// time, in ascending id order.
struct Snap {
    double time = 0;
    SnapParts parts;
};

// Whether two parts are the same in every member, numbers bit for bit (so
// that one may stand for the other: 0 and -0 differ, a NaN equals itself).
bool samePart(const DrawPart& a, const DrawPart& b);

// The memory a part takes: its record and the text of its strings.
std::size_t partFootprint(const DrawPart& part);

// How much part memory one message, and the part map built from all of them,
// may take (about 60,000 parts with short names). Every buffered snap and
// the frame's part list copy the part map, so this bounds them all.
constexpr std::size_t partBudgetBytes = std::size_t{16} << 20;

// A part id from a JSON number: truncated to 64 bits, of which the low 32 are
// kept; 0 when the value is no number or beyond the 64-bit range.
std::uint32_t readPartId(const zan::Json& value);

// The parts of the message's "parts" array in order. An element that is no
// object gives a part with every default. Parts past the budget are dropped.
std::vector<DrawPart> parseSnapshot(const zan::Json& message);

// The same parts read straight from the text of a message's "parts" member,
// the reader standing at its value: what parseSnapshot gives for a message
// whose "parts" is that value, without building it as JSON first. Fails
// (throws) where Json::parse would.
std::vector<DrawPart> readSnapshotParts(zan::JsonReader& reader);

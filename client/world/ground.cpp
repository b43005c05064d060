#include "client/world/ground.h"

#include <cmath>

namespace {

// The grid's squares are 4 units wide; a footprint over more squares than
// kMaxSquares, or a coordinate beyond kFarthest, is not filed but tested by
// every look-up.
constexpr double kSquare = 4;
constexpr double kFarthest = 1e9;
constexpr double kMaxSquares = 256;

// Whether the plain part q lifts the ground at (x, z): groundUnder's test,
// one part at a time, in list order.
void liftGround(const DrawPart& q, double x, double z, double highestTop, double& ground) {
    if (q.hasYaw) return;
    const double top = q.position.y + q.size.y / 2;
    if (top > highestTop || top <= ground) return;
    if (std::abs(x - q.position.x) <= q.size.x / 2 && std::abs(z - q.position.z) <= q.size.z / 2) ground = top;
}

// The squares from the one holding `low` to the one holding `high`; false
// when either lies beyond the grid's reach (or is not a number).
bool squareSpan(double low, double high, std::int64_t& first, std::int64_t& last) {
    if (!(low >= -kFarthest && high <= kFarthest)) return false;
    first = static_cast<std::int64_t>(std::floor(low / kSquare));
    last = static_cast<std::int64_t>(std::floor(high / kSquare));
    return true;
}

std::uint32_t bucketOf(std::int64_t column, std::int64_t row, std::uint32_t mask) {
    const auto c = static_cast<std::uint32_t>(column), r = static_cast<std::uint32_t>(row);
    return ((c * 73856093u) ^ (r * 19349663u)) & mask;
}

// A footprint's squares along one axis. The side is widened by a hair beyond
// groundUnder's own rounding, so that every point its test takes in lies in
// a filed square.
bool footprintSpan(double centre, double size, std::int64_t& first, std::int64_t& last) {
    const double half = size / 2;
    const double margin = 1e-9 * (1 + std::abs(centre) + std::abs(half));
    return squareSpan(centre - half - margin, centre + half + margin, first, last);
}

}  // namespace

double groundUnder(const std::vector<DrawPart>& parts, double x, double z, double highestTop, double start) {
    double ground = start;
    for (const DrawPart& q : parts) liftGround(q, x, z, highestTop, ground);
    return ground;
}

void GroundIndex::build(const std::vector<DrawPart>& parts) {
    parts_ = &parts;
    everywhere_.clear();
    struct Span {
        std::int64_t x0, x1, z0, z1;
    };
    // Two passes over the footprints: count what each bucket holds, then file
    // the part numbers in ascending order.
    const auto forEachFiled = [&](auto&& file) {
        for (std::uint32_t i = 0; i < parts.size(); ++i) {
            const DrawPart& q = parts[i];
            if (q.hasYaw) continue;
            Span s{};
            if (!footprintSpan(q.position.x, q.size.x, s.x0, s.x1) ||
                !footprintSpan(q.position.z, q.size.z, s.z0, s.z1) ||
                double(s.x1 - s.x0 + 1) * double(s.z1 - s.z0 + 1) > kMaxSquares) {
                file(i, nullptr);
                continue;
            }
            file(i, &s);
        }
    };
    std::size_t entries = 0;
    forEachFiled([&](std::uint32_t, const Span* s) {
        if (s && s->x1 >= s->x0 && s->z1 >= s->z0)
            entries += static_cast<std::size_t>((s->x1 - s->x0 + 1) * (s->z1 - s->z0 + 1));
    });
    std::uint32_t buckets = 16;
    while (buckets < entries) buckets *= 2;
    bucketMask_ = buckets - 1;
    bucketStarts_.assign(buckets + 1, 0);
    forEachFiled([&](std::uint32_t i, const Span* s) {
        if (!s) return everywhere_.push_back(i);
        for (std::int64_t column = s->x0; column <= s->x1; ++column)
            for (std::int64_t row = s->z0; row <= s->z1; ++row)
                ++bucketStarts_[bucketOf(column, row, bucketMask_) + 1];
    });
    for (std::uint32_t b = 0; b < buckets; ++b) bucketStarts_[b + 1] += bucketStarts_[b];
    filed_.resize(bucketStarts_[buckets]);
    nextFree_.assign(bucketStarts_.begin(), bucketStarts_.end() - 1);
    forEachFiled([&](std::uint32_t i, const Span* s) {
        if (!s) return;
        for (std::int64_t column = s->x0; column <= s->x1; ++column)
            for (std::int64_t row = s->z0; row <= s->z1; ++row)
                filed_[nextFree_[bucketOf(column, row, bucketMask_)]++] = i;
    });
}

double GroundIndex::under(double x, double z, double highestTop, double start) const {
    std::int64_t column = 0, row = 0;
    if (!parts_) return start;
    if (!squareSpan(x, x, column, column) || !squareSpan(z, z, row, row))
        return groundUnder(*parts_, x, z, highestTop, start);
    // The square's bucket (which may hold other squares' parts too, and a
    // part more than once) and the unfiled parts, merged in list order.
    const std::uint32_t bucket = bucketOf(column, row, bucketMask_);
    auto filed = filed_.begin() + bucketStarts_[bucket];
    const auto filedEnd = filed_.begin() + bucketStarts_[bucket + 1];
    auto other = everywhere_.begin();
    double ground = start;
    while (filed != filedEnd || other != everywhere_.end()) {
        const bool takeFiled = other == everywhere_.end() || (filed != filedEnd && *filed < *other);
        const std::uint32_t i = takeFiled ? *filed++ : *other++;
        liftGround((*parts_)[i], x, z, highestTop, ground);
    }
    return ground;
}

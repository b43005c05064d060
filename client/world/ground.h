#pragma once
// What a point rests on: the tops of the plain parts beneath it.
#include <cstdint>
#include <vector>

#include "client/world/snapshot.h"

// The highest top (p.y + s.y/2) of a plain part (no yaw, any transparency)
// whose footprint holds (x, z) and whose top is at most highestTop, or
// `start` when it is higher than every such top.
double groundUnder(const std::vector<DrawPart>& parts, double x, double z, double highestTop, double start);

// The plain parts of one part list filed by the squares of a grid that
// their footprints cover, for many ground look-ups over the same list (the
// shadow pass asks once per caster). Each look-up tests only the parts filed
// where the point lies, with groundUnder's own test, so it gives exactly
// what groundUnder gives. The storage is kept from one filing to the next.
class GroundIndex {
public:
    // Files the plain parts of the list, which must stay unchanged and alive
    // while the index is used.
    void build(const std::vector<DrawPart>& parts);

    // groundUnder over the filed list.
    double under(double x, double z, double highestTop, double start) const;

private:
    const std::vector<DrawPart>* parts_ = nullptr;
    std::vector<std::uint32_t> bucketStarts_;  // where each bucket's part numbers begin in filed_; one more at the end
    std::vector<std::uint32_t> filed_;         // part numbers, ascending within each bucket
    std::vector<std::uint32_t> everywhere_;    // parts too large or too far out to file, ascending
    std::vector<std::uint32_t> nextFree_;      // while filing: each bucket's next free place in filed_
    std::uint32_t bucketMask_ = 0;
};

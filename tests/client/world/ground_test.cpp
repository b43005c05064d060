// The ground index against the plain scan over the same parts: the same
// height, to the bit, for every point, including odd parts from a server.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "client/world/ground.h"

namespace {

// Compares two ways of finding the ground height at a point: groundUnder, which scans the part
// list, and GroundIndex, which is built from that list first and then asked. The scan is the
// reference, so most tests state no expected heights and only require both answers to agree. An
// index answers for the list of its last build, so each test builds it from the very parts it
// hands to the scan. The probes go from exact footprint edges through non-finite values to random
// worlds, and the last test checks fixed heights.
DrawPart block(zan::Vec3 position, zan::Vec3 size, bool character = false) {
    DrawPart part;
    part.position = position;
    part.size = size;
    part.hasYaw = character;
    return part;
}

// Heights compared as bits, so that a NaN must come out as the same NaN.
void expectSameGround(const std::vector<DrawPart>& parts, const GroundIndex& index, double x, double z,
                      double highestTop, double start) {
    const double scanned = groundUnder(parts, x, z, highestTop, start);
    const double looked = index.under(x, z, highestTop, start);
    // Comparing bits is also stricter than == for zeros, since 0 and -0 are equal as doubles but
    // differ here.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(looked), std::bit_cast<std::uint64_t>(scanned))
        << "at " << x << ", " << z << " below " << highestTop << ": " << looked << " against " << scanned;
}

TEST(GroundIndex, EdgesAndCornersOfFootprintsAsTheScanSeesThem) {
    // Footprints whose sides fall on grid lines, between them, and at awkward
    // binary fractions, probed on and a hair beyond each side.
    const std::vector<DrawPart> parts{
        block({0, 0.5, 0}, {8, 1, 8}),
        block({2, 1.5, 2}, {4, 1, 4}),
        block({-4, 2.5, 7.9}, {0.2, 1, 0.2}),
        block({0.1, 3.5, 0.3}, {0.6, 1, 0.6}),
        block({1e6 / 3, 4.5, -1e6 / 7}, {1, 1, 1}),
        block({3, 9, 3}, {2, 2, 2}, true)};
    GroundIndex index;
    index.build(parts);
    for (const DrawPart& p : parts)
        for (const double dx : {-0.5, 0.5})
            for (const double dz : {-0.5, 0.5}) {
                // Each pair of dx and dz picks one corner of the footprint, computed from centre
                // and size, so rounding in the awkward blocks is part of what is probed.
                const double x = p.position.x + dx * p.size.x, z = p.position.z + dz * p.size.z;
                for (const double nudge : {0.0, 1.0, -1.0}) {
                    // nextafter gives the neighbouring double; the 1e9 only sets the direction and
                    // is large enough to change even the block at 1e6 / 3. Since z is nudged the
                    // opposite way, a probe can leave the footprint on one axis while entering it
                    // on the other.
                    const double nx = nudge == 0 ? x : std::nextafter(x, x + nudge * 1e9);
                    const double nz = nudge == 0 ? z : std::nextafter(z, z - nudge * 1e9);
                    // 100 is above every top in the list, the highest being 10, so the height
                    // limit rules nothing out here.
                    expectSameGround(parts, index, nx, nz, 100, -1e9);
                    // Here the limit is the part's own centre, half its height below its top: 0.5
                    // against a top of 1 for the first block. Both ways must then pass over that
                    // part alike.
                    expectSameGround(parts, index, nx, nz, p.position.y, -1e9);
                }
            }
}

// The list mixes a NaN height, infinite and NaN positions, a negative width, a block 2e9 away and
// sides of 1e300 with ordinary blocks, which must still be found among them.
TEST(GroundIndex, OddPartsAndPointsFromTheWire) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<DrawPart> parts{
        block({0, 0, 0}, {2, 2, 2}),          block({0, 1, 0}, {2, nan, 2}),
        block({inf, 5, 0}, {inf, 1, 1}),      block({0, 6, nan}, {1, 1, 1}),
        block({0, 7, 0}, {-3, 1, 3}),         block({2e9, 8, 0}, {1, 1, 1}),
        block({0, -0.5, 0}, {2048, 1, 2048}), block({0, 2, 0}, {1e300, 1, 1e300}),
        block({0.5, 0.25, 0.5}, {1, 0.5, 1})};
    GroundIndex index;
    index.build(parts);
    // The points reach just inside the 2048 wide floor at -1023.9, onto the far block at 2e9, and
    // to places that belong to no finite grid cell. The limit itself may be infinite or NaN too.
    for (const double x : {0.0, 0.5, 1.0, 1.5, 1000.0, -1023.9, 2e9, inf, -inf, nan})
        for (const double z : {0.0, 1.0, -1.0, 1023.0, nan})
            for (const double top : {0.5, 3.0, 100.0, inf, nan}) expectSameGround(parts, index, x, z, top, -1e9);
}

TEST(GroundIndex, RandomWorldsOfStackedBlocks) {
    // The fixed seed gives the same random numbers on each run, so a mismatch can be repeated.
    std::mt19937 random(15);
    std::uniform_real_distribution<double> across(-60, 60), height(-2, 12), side(0.05, 12);
    for (int world = 0; world < 20; ++world) {
        std::vector<DrawPart> parts;
        for (int i = 0; i < 300; ++i)
            parts.push_back(block({std::round(across(random) * 4) / 4, height(random), across(random)},
                                  {side(random), side(random), i % 50 == 0 ? 200 : side(random)}, i % 7 == 0));
        GroundIndex index;
        index.build(parts);
        for (int probe = 0; probe < 300; ++probe) {
            const DrawPart& near = parts[static_cast<std::size_t>(probe) % parts.size()];
            // Every third probe lies on the right side of a part, where a wrong edge rule would
            // show; a purely random x would almost never hit one.
            const double x = probe % 3 == 0 ? near.position.x + near.size.x / 2 : across(random);
            expectSameGround(parts, index, x, across(random), height(random), -1e9);
        }
    }
}

TEST(GroundIndex, EmptyAndRefiledLists) {
    GroundIndex index;
    // An index that was never built, or was built from an empty list, gives back the start height.
    EXPECT_EQ(index.under(0, 0, 10, -5), -5);
    std::vector<DrawPart> parts;
    index.build(parts);
    EXPECT_EQ(index.under(0, 0, 10, -5), -5);
    const std::vector<DrawPart> floor{block({0, -0.5, 0}, {10, 1, 10})};
    index.build(floor);
    EXPECT_EQ(index.under(1, 1, 10, -5), 0);
    const std::vector<DrawPart> step{block({20, 0.5, 0}, {2, 1, 2})};
    // A second build replaces the first list: the old floor under (1, 1) must be gone, and the
    // step, which covers x from 19 to 21, is found instead.
    index.build(step);
    EXPECT_EQ(index.under(1, 1, 10, -5), -5);
    EXPECT_EQ(index.under(20, 0, 10, -5), 1);
}

}  // namespace

// The snapshot step: full and partial snapshots, "gone" ids, the lighting,
// the clock offset with its resets, duplicate and out-of-order times, the
// buffer limit and the part map's memory budget.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "client/world/snapshot_buffer.h"

namespace {

using zan::Json;

DrawPart partNamed(std::uint32_t id, const std::string& name) {
    DrawPart part;
    part.id = id;
    part.name = name;
    return part;
}

struct SnapshotStepTest : ::testing::Test {
    SnapshotState state;
    zan::LightingParams lighting;

    bool receive(const std::string& body, double now) {
        return applySnapshot(Json::parse(R"({"t":"snapshot",)" + body + "}"), now, state, lighting);
    }

    std::vector<std::uint32_t> mapIds() const {
        std::vector<std::uint32_t> ids;
        for (const auto& [id, part] : state.partMap.parts()) ids.push_back(id);
        return ids;
    }

    static std::vector<std::uint32_t> idsOf(const Snap& snap) {
        std::vector<std::uint32_t> ids;
        for (const DrawPart& part : snap.parts) ids.push_back(part.id);
        return ids;
    }
};

using Ids = std::vector<std::uint32_t>;

TEST_F(SnapshotStepTest, FirstSnapshotStartsTheClockAndBuffersTheWholeMap) {
    EXPECT_TRUE(receive(R"("time":100,"full":true,"parts":[{"id":3,"p":[1,2,3]},{"id":1}])", 5));
    EXPECT_DOUBLE_EQ(state.clockOffset, -95);
    EXPECT_DOUBLE_EQ(state.renderTime, 99.9);
    ASSERT_EQ(state.snaps.size(), 1u);
    EXPECT_EQ(state.snaps[0].time, 100);
    EXPECT_EQ(idsOf(state.snaps[0]), (Ids{1, 3}));  // ascending id order
    EXPECT_EQ(state.snaps[0].parts[1].position.x, 1);
}

TEST_F(SnapshotStepTest, PartialSnapshotsUpsertAndGoneIdsErase) {
    receive(R"("time":1,"full":true,"parts":[{"id":1},{"id":5},{"id":9,"n":"old"}])", 0);
    receive(R"("time":2,"parts":[{"id":9,"n":"new"},{"id":7}],"gone":[5,1234])", 1);
    EXPECT_EQ(mapIds(), (Ids{1, 7, 9}));
    EXPECT_EQ(state.partMap.parts().at(9)->name, "new");
    ASSERT_EQ(state.snaps.size(), 2u);
    EXPECT_EQ(idsOf(state.snaps[0]), (Ids{1, 5, 9}));  // the older snap keeps its own state
    EXPECT_EQ(state.snaps[0].parts[2].name, "old");
    EXPECT_EQ(idsOf(state.snaps[1]), (Ids{1, 7, 9}));
    EXPECT_EQ(state.snaps[1].parts[2].name, "new");
}

TEST_F(SnapshotStepTest, FullSnapshotReplacesTheWorldAndOnlyTheBoolTrueClears) {
    receive(R"("time":1,"parts":[{"id":1},{"id":2}])", 0);
    receive(R"("time":2,"full":"yes","parts":[{"id":3}])", 1);
    EXPECT_EQ(mapIds(), (Ids{1, 2, 3}));
    receive(R"("time":3,"full":true,"parts":[])", 2);
    EXPECT_TRUE(mapIds().empty());
    EXPECT_TRUE(state.snaps.back().parts.empty());
}

TEST_F(SnapshotStepTest, GoneElementsConvertLikeIdsAndNonArraysDoNothing) {
    receive(R"("time":1,"parts":[{"n":"no id"},{"id":4},{"id":6}])", 0);
    receive(R"("time":2,"gone":6)", 1);
    EXPECT_EQ(mapIds(), (Ids{0, 4, 6}));
    // A non-number element names id 0; 4.7 truncates to 4.
    receive(R"("time":3,"gone":["x",4.7])", 2);
    EXPECT_EQ(mapIds(), (Ids{6}));
}

TEST_F(SnapshotStepTest, PartsWithoutAnIdShareKeyZeroAndTheLastOneStays) {
    receive(R"("time":1,"parts":[{"n":"a"},{"n":"b"}])", 0);
    ASSERT_EQ(mapIds(), (Ids{0}));
    EXPECT_EQ(state.partMap.parts().at(0)->name, "b");
}

TEST_F(SnapshotStepTest, LightingIsReplacedWholeWhenTheKeyIsPresent) {
    receive(R"("time":1,"lighting":{"clock":6,"fogEnd":50})", 0);
    EXPECT_EQ(lighting.clock, 6);
    EXPECT_EQ(lighting.fogEnd, 50);
    receive(R"("time":2)", 1);  // no key: unchanged
    EXPECT_EQ(lighting.clock, 6);
    receive(R"("time":3,"lighting":{"fogEnd":70})", 2);  // missing keys return to defaults
    EXPECT_EQ(lighting.clock, 14);
    EXPECT_EQ(lighting.fogEnd, 70);
    receive(R"("time":4,"lighting":7)", 3);  // no object: every default
    EXPECT_EQ(lighting.fogEnd, 480);
}

TEST_F(SnapshotStepTest, DuplicateAndOlderTimesAreNotBufferedButStillChangeTheWorld) {
    ASSERT_TRUE(receive(R"("time":10,"parts":[{"id":1}])", 0));
    const double offset = state.clockOffset;
    EXPECT_FALSE(receive(R"("time":10,"parts":[{"id":2}],"lighting":{"clock":3})", 0.1));
    EXPECT_FALSE(receive(R"("time":9.5,"gone":[1])", 0.2));
    EXPECT_EQ(state.snaps.size(), 1u);
    EXPECT_EQ(state.clockOffset, offset);
    EXPECT_EQ(mapIds(), (Ids{2}));
    EXPECT_EQ(lighting.clock, 3);
    // The changes show with the next accepted snapshot.
    ASSERT_TRUE(receive(R"("time":10.05)", 0.25));
    EXPECT_EQ(idsOf(state.snaps.back()), (Ids{2}));
}

TEST_F(SnapshotStepTest, ClockOffsetFollowsTheSmallestDelay) {
    receive(R"("time":100)", 5);  // offset -95
    // Arriving sooner than the estimate lowers it at once.
    receive(R"("time":101)", 5.9);
    EXPECT_DOUBLE_EQ(state.clockOffset, -95.1);
    // Arriving later raises it by at most 1% of the server time passed.
    receive(R"("time":102)", 7.3);
    EXPECT_DOUBLE_EQ(state.clockOffset, -95.1 + 0.01);
    EXPECT_EQ(state.snaps.size(), 3u);
    EXPECT_DOUBLE_EQ(state.renderTime, 99.9);  // only a reset moves it here
}

TEST_F(SnapshotStepTest, ADelayMoreThanHalfASecondLateRestartsTheBuffer) {
    receive(R"("time":100)", 5);
    receive(R"("time":100.05)", 5.05);
    ASSERT_EQ(state.snaps.size(), 2u);
    // Delay -94.4 is 0.6 s above the estimate -95.
    EXPECT_TRUE(receive(R"("time":100.1,"parts":[{"id":8}])", 5.7));
    ASSERT_EQ(state.snaps.size(), 1u);
    EXPECT_EQ(state.snaps[0].time, 100.1);
    EXPECT_DOUBLE_EQ(state.clockOffset, 5.7 - 100.1);
    EXPECT_DOUBLE_EQ(state.renderTime, 100.0);
    EXPECT_EQ(idsOf(state.snaps[0]), (Ids{8}));
}

TEST_F(SnapshotStepTest, BufferKeepsTheNewestSixteenSnaps) {
    for (int i = 0; i < 17; ++i) EXPECT_TRUE(receive(R"("time":)" + std::to_string(100 + i * 0.05), 5 + i * 0.05));
    ASSERT_EQ(state.snaps.size(), maxSnaps);
    EXPECT_DOUBLE_EQ(state.snaps.front().time, 100.05);
    EXPECT_DOUBLE_EQ(state.snaps.back().time, 100.8);
}

TEST_F(SnapshotStepTest, MissingOrNonFiniteTimeReadsAsTheArrivalTime) {
    for (const char* time : {R"("time":"soon")", R"("time":nan)", R"("time":1e999)", R"("time":-1e999)"}) {
        SCOPED_TRACE(time);
        state = {};
        EXPECT_TRUE(receive(time, 7));
        EXPECT_EQ(state.snaps.back().time, 7);
        EXPECT_EQ(state.clockOffset, 0);
        EXPECT_DOUBLE_EQ(state.renderTime, 6.9);
    }
    // Without a time every snapshot arrives in step with the session clock.
    EXPECT_TRUE(receive("\"full\":true", 8));
    EXPECT_EQ(state.snaps.size(), 2u);
}

TEST_F(SnapshotStepTest, PartMapStaysWithinItsBudget) {
    const std::string half(partBudgetBytes / 2, 'x');
    PartMap& map = state.partMap;
    map.upsert(partNamed(1, half));
    map.upsert(partNamed(2, half));  // would pass the budget: ignored
    EXPECT_EQ(map.parts().size(), 1u);
    EXPECT_LE(map.bytes(), partBudgetBytes);
    // Replacing a part frees what it took.
    map.upsert(partNamed(1, "small"));
    map.upsert(partNamed(2, half));
    EXPECT_EQ(map.parts().size(), 2u);
    map.erase(2);
    EXPECT_EQ(map.bytes(), partFootprint(*map.parts().at(1)));
    map.clear();
    EXPECT_EQ(map.bytes(), 0u);
    EXPECT_TRUE(map.parts().empty());
}

// A part sent again unchanged keeps its record, also through a full
// snapshot, so that the buffered snaps share it; a changed one gets its own.
TEST_F(SnapshotStepTest, UnchangedPartsKeepTheirRecords) {
    receive(R"("time":1,"full":true,"parts":[{"id":1,"p":[1,2,3]},{"id":2,"n":"a"}])", 0);
    receive(R"("time":2,"parts":[{"id":1,"p":[1,2,3]},{"id":2,"n":"b"}])", 0.1);
    receive(R"("time":3,"full":true,"parts":[{"id":1,"p":[1,2,3]},{"id":2,"n":"b"},{"id":3}])", 0.2);
    ASSERT_EQ(state.snaps.size(), 3u);
    const auto record = [&](std::size_t snap, std::size_t part) { return &state.snaps[snap].parts[part]; };
    EXPECT_EQ(record(0, 0), record(1, 0));
    EXPECT_EQ(record(1, 0), record(2, 0));
    EXPECT_NE(record(0, 1), record(1, 1));
    EXPECT_EQ(record(1, 1), record(2, 1));
    EXPECT_EQ(state.snaps[2].parts[1].name, "b");
    EXPECT_EQ(mapIds(), (Ids{1, 2, 3}));
}

}  // namespace

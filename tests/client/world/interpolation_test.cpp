// The interpolation step: the render time behind the server clock, dropping
// passed snaps, matching parts between two snaps by id or by model and name,
// and what is blended and what is not.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "client/world/interpolation.h"

namespace {

DrawPart partAt(std::uint32_t id, double x) {
    DrawPart part;
    part.id = id;
    part.position = {x, 0, 0};
    return part;
}

DrawPart namedPart(const std::string& model, const std::string& name, double x) {
    DrawPart part = partAt(0, x);
    part.model = model;
    part.name = name;
    return part;
}

struct InterpolationTest : ::testing::Test {
    SnapshotState state;
    std::vector<DrawPart> frame;

    // Two snaps at 100 and 100.05 with the render time fixed at `renderTime`:
    // with dt 0 and the server clock at the newer snap it does not move.
    void showBetween(std::vector<DrawPart> older, std::vector<DrawPart> newer, double renderTime) {
        state.snaps = {Snap{100, std::move(older)}, Snap{100.05, std::move(newer)}};
        state.clockOffset = -95;
        state.renderTime = renderTime;
        interpolateFrame(state, 5.15, 0, frame);
    }

    const DrawPart& onlyPart() const {
        EXPECT_EQ(frame.size(), 1u);
        return frame.at(0);
    }
};

TEST_F(InterpolationTest, EmptyBufferLeavesTheFrameAsItWas) {
    frame = {partAt(1, 3)};
    interpolateFrame(state, 1, 0.016, frame);
    EXPECT_EQ(onlyPart().position.x, 3);
    EXPECT_EQ(state.renderTime, -1);
}

TEST_F(InterpolationTest, FirstSnapIsShownUnblendedWhileTheRenderTimeCatchesUp) {
    state.snaps = {Snap{100, {partAt(1, 4)}}};
    state.clockOffset = -95;
    state.renderTime = 99.9;
    interpolateFrame(state, 5 + 1.0 / 60, 1.0 / 60, frame);
    // target = min(100, 5 + 1/60 + 95 - 0.1); the step is min(1.15 dt, the gap).
    EXPECT_NEAR(state.renderTime, 99.9 + 1.0 / 60, 1e-9);
    EXPECT_EQ(onlyPart().position.x, 4);
}

TEST_F(InterpolationTest, RenderTimeRunsAtMostFifteenPercentFast) {
    state.snaps = {Snap{100, {}}, Snap{101, {}}};
    state.clockOffset = -95;
    state.renderTime = 100.76;
    interpolateFrame(state, 6, 0.1, frame);  // target 100.9
    EXPECT_DOUBLE_EQ(state.renderTime, 100.76 + 0.115);
}

TEST_F(InterpolationTest, RenderTimeNeverRunsBackwardsOnItsOwn) {
    state.snaps = {Snap{100, {}}, Snap{101, {}}};
    state.clockOffset = -95;
    state.renderTime = 100.9;
    interpolateFrame(state, 5.9, 0.1, frame);  // target 100.8, just behind
    EXPECT_DOUBLE_EQ(state.renderTime, 100.9);
}

TEST_F(InterpolationTest, RenderTimeNeverFallsMoreThanAFewFramesBehindTheTarget) {
    state.snaps = {Snap{100, {}}, Snap{101, {}}};
    state.clockOffset = -95;
    state.renderTime = 99;
    interpolateFrame(state, 6, 0.01, frame);  // target 100.9
    EXPECT_DOUBLE_EQ(state.renderTime, 100.9 - 0.15);
}

TEST_F(InterpolationTest, RenderTimeStopsAtTheNewestSnapAndShowsItsState) {
    state.snaps = {Snap{100, {partAt(1, 0)}}, Snap{100.05, {partAt(1, 1)}}};
    state.clockOffset = -95;
    state.renderTime = 100.04;
    interpolateFrame(state, 50, 0.1, frame);  // snapshots stopped long ago
    EXPECT_DOUBLE_EQ(state.renderTime, 100.05);
    EXPECT_DOUBLE_EQ(onlyPart().position.x, 1);
}

TEST_F(InterpolationTest, DropsSnapsTheRenderTimeHasPassedButKeepsTwo) {
    const double times[] = {100, 100.05, 100.1, 100.15, 100.2};
    for (int i = 0; i < 5; ++i) state.snaps.push_back(Snap{times[i], {partAt(1, i)}});
    state.clockOffset = -95;
    state.renderTime = 100.1;  // exactly the third snap's time
    interpolateFrame(state, 5.3, 0, frame);
    ASSERT_EQ(state.snaps.size(), 3u);
    EXPECT_DOUBLE_EQ(state.snaps[0].time, 100.1);
    // At the oldest remaining snap's time, its parts are shown as they are.
    EXPECT_DOUBLE_EQ(onlyPart().position.x, 2);

    state.renderTime = 100.5;
    interpolateFrame(state, 5.3, 0, frame);
    EXPECT_EQ(state.snaps.size(), 2u);
}

TEST_F(InterpolationTest, RenderTimeBeforeTheOldestSnapShowsIt) {
    showBetween({partAt(1, 0)}, {partAt(1, 1)}, 99.99);
    EXPECT_EQ(onlyPart().position.x, 0);
}

TEST_F(InterpolationTest, BlendsPositionAndOriginHalfway) {
    DrawPart older = partAt(1, 0);
    older.origin = {2, 2, 2};
    DrawPart newer = partAt(1, 1);
    newer.origin = {4, 0, 2};
    showBetween({older}, {newer}, 100.025);
    EXPECT_NEAR(onlyPart().position.x, 0.5, 1e-9);
    EXPECT_NEAR(onlyPart().origin.x, 3, 1e-9);
    EXPECT_NEAR(onlyPart().origin.y, 1, 1e-9);
    EXPECT_NEAR(onlyPart().origin.z, 2, 1e-9);
}

TEST_F(InterpolationTest, BlendsFromTheNewOlderSnapOnceTheBufferMovesOn) {
    state.snaps = {Snap{100, {partAt(1, 0)}}, Snap{100.05, {partAt(1, 10)}}, Snap{100.1, {partAt(1, 30)}}};
    state.clockOffset = -95;
    state.renderTime = 100.025;
    interpolateFrame(state, 5.2, 0, frame);
    EXPECT_NEAR(onlyPart().position.x, 5, 1e-9);

    state.renderTime = 100.075;
    interpolateFrame(state, 5.2, 0, frame);
    ASSERT_EQ(state.snaps.front().time, 100.05);
    EXPECT_NEAR(onlyPart().position.x, 20, 1e-9);
}

TEST_F(InterpolationTest, YawTurnsTheShorterWay) {
    DrawPart older = partAt(1, 0);
    older.yaw = 3.1;
    DrawPart newer = partAt(1, 0);
    newer.yaw = -3.1;
    showBetween({older}, {newer}, 100.025);
    EXPECT_NEAR(onlyPart().yaw, 3.1416, 1e-4);
}

TEST_F(InterpolationTest, RotationAxesOfNinetyDegreesOrMoreJump) {
    DrawPart older = partAt(1, 0);
    older.rotation = {10, 10, 0};
    DrawPart newer = partAt(1, 0);
    newer.rotation = {50, 170, -90};
    showBetween({older}, {newer}, 100.025);
    EXPECT_NEAR(onlyPart().rotation.x, 30, 1e-9);
    EXPECT_EQ(onlyPart().rotation.y, 170);
    EXPECT_EQ(onlyPart().rotation.z, -90);
}

TEST_F(InterpolationTest, OtherMembersComeFromTheNewerSnap) {
    DrawPart older = partAt(1, 0);
    DrawPart newer = partAt(1, 0);
    newer.size = {3, 3, 3};
    newer.colour = {1, 0, 0};
    newer.transparency = 0.5;
    newer.hp = 0.2;
    newer.armAngle = 80;
    newer.name = "renamed";
    showBetween({older}, {newer}, 100.025);
    const DrawPart& part = onlyPart();
    EXPECT_EQ(part.size.x, 3);
    EXPECT_EQ(part.colour.r, 1);
    EXPECT_EQ(part.transparency, 0.5);
    EXPECT_EQ(part.hp, 0.2);
    EXPECT_EQ(part.armAngle, 80);
    EXPECT_EQ(part.name, "renamed");
}

TEST_F(InterpolationTest, PartsMatchByIdOrByModelAndName) {
    const std::vector<DrawPart> older = {namedPart("ann", "Torso", 0), partAt(1, 0), partAt(2, 0)};
    DrawPart idPartWithTheSameName = partAt(3, 8);
    idPartWithTheSameName.model = "ann";
    idPartWithTheSameName.name = "Torso";
    const std::vector<DrawPart> newer = {namedPart("ann", "Torso", 2), partAt(1, 4), idPartWithTheSameName};
    showBetween(older, newer, 100.025);
    ASSERT_EQ(frame.size(), 3u);
    EXPECT_NEAR(frame[0].position.x, 1, 1e-9);  // by model and name
    EXPECT_NEAR(frame[1].position.x, 2, 1e-9);  // by id
    EXPECT_EQ(frame[2].position.x, 8);          // new part: an id part never matches by name
    // Part 2, only in the older snap, is not shown.
}

// The frame part list is kept from frame to frame and only the parts that
// changed are copied into it again: whatever it held before, each frame
// shows its own snaps.
TEST_F(InterpolationTest, EachFrameShowsItsSnapsWhatTheListHeldBefore) {
    zan::LightingParams lighting;
    const auto receive = [&](const std::string& body, double now) {
        applySnapshot(zan::Json::parse(R"({"t":"snapshot",)" + body + "}"), now, state, lighting);
    };
    receive(R"("time":100,"full":true,"parts":[{"id":1,"p":[0,0,0]},{"id":2,"n":"b","p":[0,0,0]}])", 5);
    receive(R"("time":100.05,"parts":[{"id":1,"p":[1,0,0]}])", 5);
    // The frame's x positions, to a billionth.
    const auto xs = [&] {
        std::vector<double> x;
        for (const DrawPart& part : frame) x.push_back(std::round(part.position.x * 1e9) / 1e9);
        return x;
    };

    state.renderTime = 100.025;
    interpolateFrame(state, 5, 0, frame);
    EXPECT_EQ(xs(), (std::vector<double>{0.5, 0}));

    // Part 1 stays as it was, part 2 moves and is renamed, part 3 is new.
    receive(R"("time":100.1,"parts":[{"id":2,"n":"c","p":[4,0,0]},{"id":3,"p":[7,0,0]}])", 5);
    state.renderTime = 100.075;
    interpolateFrame(state, 5, 0, frame);
    ASSERT_EQ(state.snaps.size(), 2u);
    EXPECT_EQ(xs(), (std::vector<double>{1, 2, 7}));
    EXPECT_EQ(frame[1].name, "c");

    // Back at the older snap's own time: its parts unblended.
    state.renderTime = 100.05;
    interpolateFrame(state, 5, 0, frame);
    EXPECT_EQ(xs(), (std::vector<double>{1, 0}));
    EXPECT_EQ(frame[1].name, "b");

    state.renderTime = 100.075;
    interpolateFrame(state, 5, 0, frame);
    EXPECT_EQ(xs(), (std::vector<double>{1, 2, 7}));

    // The snap just shown blended, now at its own time: unblended.
    receive(R"("time":100.15,"parts":[{"id":3,"p":[9,0,0]}])", 5);
    state.renderTime = 100.1;
    interpolateFrame(state, 5, 0, frame);
    ASSERT_EQ(state.snaps.front().time, 100.1);
    EXPECT_EQ(xs(), (std::vector<double>{1, 4, 7}));
}

TEST_F(InterpolationTest, CopiesTheSnapAndLeavesItUnchanged) {
    showBetween({partAt(1, 0)}, {partAt(1, 1)}, 100.025);
    EXPECT_EQ(state.snaps[1].parts[0].position.x, 1);
    EXPECT_EQ(state.snaps[0].parts[0].position.x, 0);
}

}  // namespace

// The cost of one world snapshot of 5,000 parts on the client: reading its
// JSON text alone, the snapshot step (JSON read, part records, upsert into
// the part map, buffered snap), the same through the session's message
// dispatcher, and one frame's interpolation between two such snaps.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "client/dispatcher.h"
#include "client/world/interpolation.h"
#include "client/world/message_reader.h"
#include "client/world/snapshot_buffer.h"
#include "core/json.h"
#include "tests/client/message_state.h"

namespace {

using zan::Json;

constexpr int partCount = 5000;

double rounded(double x, double scale) {
    return std::round(x * scale) / scale;
}

Json vec3(double x, double y, double z) {
    return Json::Array{x, y, z};
}

// A full snapshot as the game server writes it: mostly static blocks with
// short coordinates, some turned, and every tenth part a character part with
// a yaw, an origin and health. `shift` moves every part along x. Without a
// time the message has no "time" member.
std::string snapshotText(std::optional<double> time, double shift) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coord(-500, 500);
    std::uniform_real_distribution<double> unit(0, 1);
    Json::Array parts;
    for (int i = 0; i < partCount; ++i) {
        Json::Object part;
        const bool character = i % 10 == 0;
        part["id"] = i + 1;
        part["n"] = character ? std::string("Torso") : "Part" + std::to_string(i);
        part["m"] = character ? "Player" + std::to_string(i / 10) : std::string("Block");
        part["p"] = vec3(rounded(coord(rng), 1000) + shift, rounded(coord(rng) / 10, 1000), rounded(coord(rng), 1000));
        part["s"] = vec3(rounded(unit(rng) * 20, 10), rounded(unit(rng) * 4, 100), rounded(unit(rng) * 20, 10));
        part["c"] = vec3(rounded(unit(rng), 1000), rounded(unit(rng), 1000), rounded(unit(rng), 1000));
        if (i % 7 == 0) part["t"] = 0.5;
        if (i % 4 == 0) part["q"] = vec3(0, rounded(unit(rng) * 360, 100), 0);
        if (character) {
            part["r"] = unit(rng) * 6.283185307179586;
            part["o"] = vec3(rounded(coord(rng), 1000), 3, rounded(coord(rng), 1000));
            part["hp"] = 1;
        }
        parts.push_back(std::move(part));
    }
    Json::Object message{
        {"t", "snapshot"},
        {"full", true},
        {"lighting", Json::Object{{"clock", 14.5}, {"fogEnd", 480}, {"ambient", vec3(0.5, 0.5, 0.5)}}},
        {"parts", std::move(parts)},
        {"gone", Json::Array{}},
    };
    if (time) message["time"] = *time;
    return Json(std::move(message)).dump();
}

void SnapshotJsonRead(benchmark::State& bench) {
    const std::string text = snapshotText(std::nullopt, 0);
    for (auto _ : bench) benchmark::DoNotOptimize(Json::parse(text));
    bench.SetBytesProcessed(bench.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(SnapshotJsonRead)->Unit(benchmark::kMicrosecond);

// The whole dispatch of a full snapshot into a session whose buffer is full,
// as in steady play: every message is accepted and the oldest snap dropped.
void SnapshotDispatch(benchmark::State& bench) {
    const std::string text = snapshotText(std::nullopt, 0);
    SnapshotState state;
    zan::LightingParams lighting;
    double now = 0;
    for (auto _ : bench) {
        // Without a "time" the snapshot is stamped with its arrival, so each
        // one is later than the last and is buffered.
        now += 0.05;
        benchmark::DoNotOptimize(applySnapshot(Json::parse(text), now, state, lighting));
    }
    bench.SetBytesProcessed(bench.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(SnapshotDispatch)->Unit(benchmark::kMicrosecond);

// The same snapshot as a received message: read from its text and handed to
// the dispatcher with the session parts it changes, as the network poll does.
void SnapshotThroughDispatcher(benchmark::State& bench) {
    const std::string text = snapshotText(std::nullopt, 0);
    MessageState session;
    for (auto _ : bench) {
        session.now += 0.05;
        dispatchMessage(Json::parse(text), session.targets());
    }
    benchmark::DoNotOptimize(session.snapshotCount);
    bench.SetBytesProcessed(bench.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(SnapshotThroughDispatcher)->Unit(benchmark::kMicrosecond);

// A snapshot of 250 changed parts out of 5,000: every twentieth part moved.
std::string changedPartsText() {
    Json::Array changed;
    const Json full = Json::parse(snapshotText(std::nullopt, 2));
    for (std::size_t i = 0; i < full.at("parts").array().size(); i += 20) changed.push_back(full.at("parts").array()[i]);
    return Json(Json::Object{{"t", "snapshot"}, {"parts", std::move(changed)}}).dump();
}

// That snapshot read from its text and applied to a session holding the
// full world.
void SnapshotDispatchChanged250(benchmark::State& bench) {
    SnapshotState state;
    zan::LightingParams lighting;
    double now = 0;
    applySnapshot(Json::parse(snapshotText(std::nullopt, 0)), now, state, lighting);
    const std::string text = changedPartsText();
    for (auto _ : bench) {
        now += 0.05;
        benchmark::DoNotOptimize(applySnapshot(Json::parse(text), now, state, lighting));
    }
    bench.SetBytesProcessed(bench.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(SnapshotDispatchChanged250)->Unit(benchmark::kMicrosecond);

// The same from the packet text, as the session reads it.
void SnapshotDispatchChanged250FromText(benchmark::State& bench) {
    SnapshotState state;
    zan::LightingParams lighting;
    double now = 0;
    applySnapshot(Json::parse(snapshotText(std::nullopt, 0)), now, state, lighting);
    const std::string text = changedPartsText();
    for (auto _ : bench) {
        now += 0.05;
        ReceivedMessage received = readMessage(text);
        benchmark::DoNotOptimize(
            applySnapshot(received.message, std::move(*received.snapshotParts), now, state, lighting));
    }
    bench.SetBytesProcessed(bench.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(SnapshotDispatchChanged250FromText)->Unit(benchmark::kMicrosecond);

// The full snapshot as the session reads it from the packet text: its parts
// straight from the text, then the snapshot step.
void SnapshotDispatchFromText(benchmark::State& bench) {
    const std::string text = snapshotText(std::nullopt, 0);
    SnapshotState state;
    zan::LightingParams lighting;
    double now = 0;
    for (auto _ : bench) {
        now += 0.05;
        ReceivedMessage received = readMessage(text);
        benchmark::DoNotOptimize(
            applySnapshot(received.message, std::move(*received.snapshotParts), now, state, lighting));
    }
    bench.SetBytesProcessed(bench.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(SnapshotDispatchFromText)->Unit(benchmark::kMicrosecond);

// The same with every part moved since the snapshot before, so that no part
// keeps its record: two full snapshots in turn, all parts shifted.
void SnapshotDispatchMovedFromText(benchmark::State& bench) {
    const std::string texts[] = {snapshotText(std::nullopt, 0), snapshotText(std::nullopt, 1)};
    SnapshotState state;
    zan::LightingParams lighting;
    double now = 0;
    std::size_t turn = 0;
    for (auto _ : bench) {
        now += 0.05;
        ReceivedMessage received = readMessage(texts[turn++ % 2]);
        benchmark::DoNotOptimize(
            applySnapshot(received.message, std::move(*received.snapshotParts), now, state, lighting));
    }
    bench.SetBytesProcessed(bench.iterations() * static_cast<std::int64_t>(texts[0].size()));
}
BENCHMARK(SnapshotDispatchMovedFromText)->Unit(benchmark::kMicrosecond);

// One frame between two buffered snaps of 5,000 parts, every part moved.
void SnapshotInterpolateFrame(benchmark::State& bench) {
    SnapshotState state;
    zan::LightingParams lighting;
    applySnapshot(Json::parse(snapshotText(100, 0)), 5, state, lighting);
    applySnapshot(Json::parse(snapshotText(100.05, 1)), 5.05, state, lighting);
    std::vector<DrawPart> frame;
    for (auto _ : bench) {
        // Half-way between the snaps, with the clock standing still.
        state.renderTime = 100.025;
        interpolateFrame(state, 5.15, 0, frame);
        benchmark::DoNotOptimize(frame.data());
    }
    bench.SetItemsProcessed(bench.iterations() * partCount);
}
BENCHMARK(SnapshotInterpolateFrame)->Unit(benchmark::kMicrosecond);

// The same in the first frame after the newer snap came in with every part
// moved, when the frame part list is copied from it whole.
void SnapshotInterpolateFirstFrame(benchmark::State& bench) {
    SnapshotState state;
    zan::LightingParams lighting;
    applySnapshot(Json::parse(snapshotText(100, 0)), 5, state, lighting);
    applySnapshot(Json::parse(snapshotText(100.05, 1)), 5.05, state, lighting);
    std::vector<DrawPart> frame;
    for (auto _ : bench) {
        state.renderTime = 100.025;
        state.frameSource.reset();  // as if the list showed another snap last frame
        interpolateFrame(state, 5.15, 0, frame);
        benchmark::DoNotOptimize(frame.data());
    }
    bench.SetItemsProcessed(bench.iterations() * partCount);
}
BENCHMARK(SnapshotInterpolateFirstFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

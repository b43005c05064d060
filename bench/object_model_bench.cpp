// Costs of the instance tree and signals; each should grow linearly with size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/instance.h"

namespace {

using zan::Instance;

// A tree of n instances where node i is a child of node (i - 1) / 8.
std::shared_ptr<Instance> buildTree(std::int64_t n) {
    // Keeps nodes in creation order so that a parent can be found by index. It goes away on
    // return, leaving the caller with just the root.
    std::vector<std::shared_ptr<Instance>> nodes;
    nodes.reserve(static_cast<std::size_t>(n));
    nodes.push_back(Instance::create("Folder", "root"));
    for (std::int64_t i = 1; i < n; ++i) {
        auto part = Instance::create("Part", "");
        // Nodes 1 to 8 go under node 0, and 9 to 16 under node 1. The parent's index is below i,
        // so it exists by then. The depth grows slowly: 10,000 nodes reach five levels below the
        // root, 100,000 reach six.
        part->setParent(nodes[static_cast<std::size_t>((i - 1) / 8)]);
        nodes.push_back(std::move(part));
    }
    return nodes.front();
}

// Times the whole life of a tree: building, destroy, and the release of the last reference held
// here.
void BM_CreateParentDestroyTree(benchmark::State& state) {
    for (auto _ : state) {
        auto root = buildTree(state.range(0));
        root->destroy();
        root.reset();
    }
    // Hands the size to the Complexity(oN) fit, which needs an N for each run to judge linear
    // growth.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CreateParentDestroyTree)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// One parent with n children: destroy removes them front to back.
void BM_CreateParentDestroyWide(benchmark::State& state) {
    for (auto _ : state) {
        auto root = Instance::create("Folder", "root");
        // The root comes on top of the n children, so this makes n + 1 instances, whereas
        // buildTree counts its root within n. With all the children under one parent, a removal
        // that shifted the remaining siblings would show up as quadratic time.
        for (std::int64_t i = 0; i < state.range(0); ++i) Instance::create("Part", "")->setParent(root);
        root->destroy();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CreateParentDestroyWide)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_Descendants(benchmark::State& state) {
    const auto root = buildTree(state.range(0));
    // The result is dropped at the end of each pass, so its release is timed too. The tree is
    // built once, outside the loop.
    for (auto _ : state) benchmark::DoNotOptimize(root->descendants());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Descendants)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_Clone(benchmark::State& state) {
    const auto root = buildTree(state.range(0));
    // Each copy is discarded within its own pass, so the time includes tearing it down and copies
    // don't pile up.
    for (auto _ : state) benchmark::DoNotOptimize(root->clone());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Clone)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_FireListeners(benchmark::State& state) {
    zan::Signal signal;
    std::int64_t calls = 0;
    // Connecting is done before the timing starts. The listeners share one counter by reference,
    // so each does next to no work and the cost of the dispatch dominates.
    for (std::int64_t i = 0; i < state.range(0); ++i) signal.connect([&calls](const auto&) { ++calls; });
    const std::vector<zan::Value> args{std::string("Name")};
    for (auto _ : state) signal.fire(args);
    // Makes the count observable, so the compiler can't discard the listeners' increments as
    // unused.
    benchmark::DoNotOptimize(calls);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FireListeners)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();

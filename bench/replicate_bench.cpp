// Costs of replicating GUI trees as JSON: writing, reading and updating by
// difference. Each should grow linearly with the number of nodes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/instance.h"
#include "core/json.h"
#include "net/replicate.h"

namespace {

using zan::Instance;
using zan::Json;

// A screen GUI of n nodes: node i is a child of node (i - 1) / 8, so that
// frames hold eight items each; the classes mix containers, text, images,
// buttons and decorations, each with some properties of its own.
std::shared_ptr<Instance> buildGui(std::int64_t n) {
    static const char* const classes[] = {"Frame", "TextLabel", "TextButton", "ImageLabel",
                                          "UICorner", "ScrollingFrame", "TextBox", "UIListLayout"};
    std::vector<std::shared_ptr<Instance>> nodes;
    nodes.reserve(static_cast<std::size_t>(n));
    nodes.push_back(Instance::create("ScreenGui", "Main"));
    for (std::int64_t i = 1; i < n; ++i) {
        auto inst = Instance::create(classes[i % 8], "Item" + std::to_string(i % 16));
        if (inst->className() != "UICorner" && inst->className() != "UIListLayout") {
            inst->set("Position", zan::UDim2{{0, static_cast<double>(i % 50)}, {0, static_cast<double>(i % 30)}});
            inst->set("LayoutOrder", static_cast<double>(i));
        }
        inst->setParent(nodes[static_cast<std::size_t>((i - 1) / 8)]);
        nodes.push_back(std::move(inst));
    }
    return nodes.front();
}

// Changes one property in a hundred of the tree's JSON, in place.
void changeOnePercent(Json& tree) {
    std::int64_t seen = 0;
    std::vector<Json*> pending{&tree};
    while (!pending.empty()) {
        Json* node = pending.back();
        pending.pop_back();
        auto& members = std::get<Json::Object>(node->value);
        for (auto& [name, value] : std::get<Json::Object>(members.at("p").value)) {
            if (++seen % 100 != 0) continue;
            if (auto* number = std::get_if<double>(&value.value))
                *number += 1;
            else if (auto* text = std::get_if<std::string>(&value.value))
                *text += "!";
            else if (auto* flag = std::get_if<bool>(&value.value))
                *flag = !*flag;
            else
                std::get<Json::Array>(std::get<Json::Object>(value.value).at("v").value)[0] = 0.25;
        }
        for (Json& child : std::get<Json::Array>(members.at("k").value)) pending.push_back(&child);
    }
}

void BM_TreeToJson(benchmark::State& state) {
    const auto gui = buildGui(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(zan::treeToJson(gui, nullptr));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TreeToJson)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_TreeFromJson(benchmark::State& state) {
    const Json tree = zan::treeToJson(buildGui(state.range(0)), nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(zan::treeFromJson(tree));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TreeFromJson)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_ApplyTreeUpdateNothingChanged(benchmark::State& state) {
    const Json tree = zan::treeToJson(buildGui(state.range(0)), nullptr);
    const auto live = zan::treeFromJson(tree);
    for (auto _ : state) zan::applyTreeUpdate(live, tree, tree);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ApplyTreeUpdateNothingChanged)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// Every iteration applies a one-percent change: to the changed tree and back.
void BM_ApplyTreeUpdateOnePercentChanged(benchmark::State& state) {
    Json previous = zan::treeToJson(buildGui(state.range(0)), nullptr);
    Json next = previous;
    changeOnePercent(next);
    const auto live = zan::treeFromJson(previous);
    for (auto _ : state) {
        zan::applyTreeUpdate(live, previous, next);
        std::swap(previous, next);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ApplyTreeUpdateOnePercentChanged)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();

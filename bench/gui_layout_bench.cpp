// The screen layout of one frame and a hit test against its items, in a
// 1920 x 1080 window (so every screen GUI is laid out twice: at the window
// size and on the reference canvas), with write-back on as the client runs it.
//
// A mixed screen of 2,000 items: a top bar, a board of panels (each with a
// title, a row of buttons, a scrolling list, a grid and a chain of nested
// frames, clipped and decorated) and a right-hand side bar. For the cost per
// item, the same screen at 200, 2,000 and 4,000 items with a tenth in panels
// and the rest in one inventory grid (the walk stops at 4,001 items, so no
// larger screen can be measured); the time per item should stay flat. And one
// container of 4,000 or of 200,000 plain frames: past the limit the children
// cost nothing, so both take about as long.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "gui/hit_test.h"
#include "gui/layout.h"

namespace {

using zan::Instance;
using zan::UDim;
using zan::UDim2;
using zan::Value;
using zan::Vec2;

constexpr double kWidth = 1920, kHeight = 1080;
constexpr int kPanelItems = 40;

std::shared_ptr<Instance> add(const char* className, const std::shared_ptr<Instance>& parent,
                              std::initializer_list<std::pair<const char*, Value>> props = {}) {
    auto inst = Instance::create(className, "");
    for (const auto& [key, value] : props) inst->set(key, value);
    inst->setParent(parent);
    return inst;
}

UDim2 px(double x, double y) { return UDim2{{0, x}, {0, y}}; }

void decorate(const std::shared_ptr<Instance>& inst) {
    add("UICorner", inst, {{"CornerRadius", UDim{0, 6}}});
    add("UIStroke", inst, {{"Thickness", 1.0}, {"Transparency", 0.2}});
}

// One panel of exactly kPanelItems items.
void addPanel(const std::shared_ptr<Instance>& board) {
    auto panel = add("Frame", board, {{"ClipsDescendants", true}});
    decorate(panel);
    add("UIPadding", panel, {{"PaddingLeft", UDim{0, 6}}, {"PaddingTop", UDim{0, 6}}});
    add("TextLabel", panel, {{"Size", UDim2{{1, 0}, {0, 20}}}, {"Text", std::string("Panel")}});

    auto buttons = add("Frame", panel, {{"Size", UDim2{{1, 0}, {0, 24}}}, {"Position", px(0, 24)}});
    add("UIListLayout", buttons, {{"FillDirection", std::string("Horizontal")}, {"Padding", UDim{0, 4}}});
    for (int i = 0; i < 4; ++i) decorate(add("TextButton", buttons, {{"Size", UDim2{{0.25, -4}, {1, 0}}}}));

    auto list = add("ScrollingFrame", panel,
                    {{"Size", UDim2{{0.5, 0}, {0, 90}}}, {"Position", px(0, 52)}, {"CanvasPosition", Vec2{0, 30}}});
    add("UIListLayout", list, {{"Padding", UDim{0, 2}}});
    for (int i = 0; i < 12; ++i)
        add("TextLabel", list, {{"Size", UDim2{{1, 0}, {0, 14}}}, {"LayoutOrder", static_cast<double>(12 - i)}});

    auto grid = add("Frame", panel, {{"Size", UDim2{{0.5, 0}, {0, 90}}}, {"Position", UDim2{{0.5, 0}, {0, 52}}}});
    add("UIGridLayout", grid, {{"CellSize", px(20, 20)}, {"CellPadding", px(2, 2)},
                               {"HorizontalAlignment", std::string("Center")}});
    for (int i = 0; i < 12; ++i) add("ImageButton", grid);

    auto parent = panel;
    for (int i = 0; i < 7; ++i)
        parent = add("Frame", parent, {{"Size", UDim2{{0.9, 0}, {0.9, 0}}}, {"Position", UDim2{{0.5, 0}, {0.5, 0}}},
                                       {"AnchorPoint", Vec2{0.5, 0.5}}});
}

// A screen GUI of about `panels` panels and `slots` inventory slots; the
// count of items the layout gives is reported by the benchmark.
std::shared_ptr<Instance> buildScreen(int panels, int slots) {
    auto root = Instance::create("PlayerGui", "PlayerGui");
    auto screen = add("ScreenGui", root);

    auto bar = add("Frame", screen, {{"Size", UDim2{{1, 0}, {0, 40}}}});
    add("UIListLayout", bar, {{"FillDirection", std::string("Horizontal")},
                              {"HorizontalAlignment", std::string("Center")}});
    for (int i = 0; i < 6; ++i) decorate(add("TextButton", bar, {{"Size", px(120, 40)}}));

    auto board = add("ScrollingFrame", screen, {{"Size", px(900, 600)}, {"Position", px(40, 60)}});
    add("UIGridLayout", board, {{"CellSize", px(210, 160)}, {"CellPadding", px(8, 8)}});
    for (int i = 0; i < panels; ++i) addPanel(board);

    if (slots > 0) {
        auto inventory = add("ScrollingFrame", screen,
                             {{"Size", px(300, 600)}, {"Position", px(960, 60)}, {"CanvasPosition", Vec2{0, 200}}});
        add("UIPadding", inventory, {{"PaddingLeft", UDim{0, 4}}});
        add("UIGridLayout", inventory, {{"CellSize", px(44, 44)}, {"CellPadding", px(4, 4)}});
        for (int i = 0; i < slots; ++i) decorate(add("ImageButton", inventory));
    }

    auto side = add("Frame", screen, {{"Size", px(200, 400)}, {"Position", UDim2{{1, -220}, {0, 60}}}});
    add("UIListLayout", side, {{"Padding", UDim{0, 4}}});
    for (int i = 0; i < 8; ++i) add("TextLabel", side, {{"Size", UDim2{{1, 0}, {0, 24}}}});
    return root;
}

// Items of the mixed screen: 40 per panel plus the bars' 16.
std::shared_ptr<Instance> mixedScreen(std::int64_t items) {
    return buildScreen(static_cast<int>((items - 16) / kPanelItems), 0);
}

// A tenth of the items in panels, the rest in inventory slots.
std::shared_ptr<Instance> inventoryScreen(std::int64_t items) {
    const int panels = static_cast<int>(items / 10 / kPanelItems);
    return buildScreen(panels, static_cast<int>(items) - 17 - panels * kPanelItems);
}

void runLayout(benchmark::State& state, const std::shared_ptr<Instance>& root) {
    std::size_t count = 0;
    for (auto _ : state) {
        auto items = zan::gui::layout(root, kWidth, kHeight, true, false);
        count = items.size();
        benchmark::DoNotOptimize(items.data());
    }
    state.counters["items"] = static_cast<double>(count);
    state.counters["per_item"] = benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetComplexityN(static_cast<std::int64_t>(count));
}

void BM_LayoutMixedScreen(benchmark::State& state) { runLayout(state, mixedScreen(state.range(0))); }
BENCHMARK(BM_LayoutMixedScreen)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_LayoutPerItem(benchmark::State& state) { runLayout(state, inventoryScreen(state.range(0))); }
BENCHMARK(BM_LayoutPerItem)->Arg(200)->Arg(2000)->Arg(4000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

std::shared_ptr<Instance> siblingsScreen(std::int64_t frames) {
    auto root = Instance::create("PlayerGui", "PlayerGui");
    auto screen = add("ScreenGui", root);
    for (std::int64_t i = 0; i < frames; ++i)
        add("Frame", screen, {{"Size", px(20, 20)}, {"Position", px(static_cast<double>(i % 60) * 21, 0)}});
    return root;
}

void BM_LayoutSiblings(benchmark::State& state) { runLayout(state, siblingsScreen(state.range(0))); }
BENCHMARK(BM_LayoutSiblings)->Arg(4000)->Arg(200000)->Unit(benchmark::kMicrosecond);

// A point under no interactive item: the walk visits every item, the most
// a hit test can cost.
void BM_HitTestMiss(benchmark::State& state) {
    const auto root = state.range(1) ? inventoryScreen(state.range(0)) : mixedScreen(state.range(0));
    const auto items = zan::gui::layout(root, kWidth, kHeight, true, false);
    for (auto _ : state) benchmark::DoNotOptimize(zan::gui::hitTest(items, 1910, 1070));
    state.counters["items"] = static_cast<double>(items.size());
    state.SetComplexityN(static_cast<std::int64_t>(items.size()));
}
BENCHMARK(BM_HitTestMiss)->ArgNames({"items", "inventory"})->Args({2000, 0})->Args({2000, 1})->Args({4000, 1})
    ->Unit(benchmark::kMicrosecond);

// The hover list over a panel's grid button: the walk stops there.
void BM_HoverSetOverButton(benchmark::State& state) {
    const auto items = zan::gui::layout(mixedScreen(state.range(0)), kWidth, kHeight, true, false);
    const zan::gui::Item* target = nullptr;
    for (const auto& item : items)
        if (item.inst->className() == "ImageButton") target = &item;
    const double x = target->x + target->w / 2, y = target->y + target->h / 2;
    for (auto _ : state) benchmark::DoNotOptimize(zan::gui::hoverSet(items, x, y));
}
BENCHMARK(BM_HoverSetOverButton)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

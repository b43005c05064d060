// The player's GUI for one frame as the session runs it, in a hidden
// 1280 x 720 window under whatever OpenGL the display offers: the screen
// layout with write-back, then every item gathered in paint order with its
// scissor box into the paint batch and drawn (the atlases warm from earlier
// iterations), up to glFinish; "draws" counts the batch's draws; the same
// for a board of 2,000 labelled cells in a 4x multisampled window. And
// the text work that can grow with what a server sends: line breaking of a
// long text into a narrow box and of many words into a wide one, and a
// narrow TextScaled label holding a 100,000-character word.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>
#include <SDL_opengl.h>

#include "client/gui/gui.h"
#include "client/gui/wrap_text.h"
#include "gui/layout.h"
#include "tests/support/gl_window.h"

namespace {

using zan::Instance;
using zan::UDim;
using zan::UDim2;
using zan::Value;

constexpr int kWidth = 1280, kHeight = 720;

SDL_Window* benchWindow() {
    static const GlWindow window(kWidth, kHeight);
    return window.ok() && window.makeCurrent() ? window.window() : nullptr;
}

// Multisampled 4 times, as the client's window is.
SDL_Window* multisampledWindow() {
    static const GlWindow window(kWidth, kHeight, 4);
    return window.ok() && window.makeCurrent() ? window.window() : nullptr;
}

std::shared_ptr<Instance> add(const char* className, const std::shared_ptr<Instance>& parent,
                              std::initializer_list<std::pair<const char*, Value>> props = {}) {
    auto inst = Instance::create(className, "");
    for (const auto& [key, value] : props) inst->set(key, value);
    inst->setParent(parent);
    return inst;
}

UDim2 px(double x, double y) { return UDim2{{0, x}, {0, y}}; }

// A shop screen of `cards` cards of four items each (a rounded, stroked card
// with a title, a price button and an image), in a scrolling grid.
std::shared_ptr<Instance> shopScreen(int cards) {
    auto root = Instance::create("PlayerGui", "PlayerGui");
    auto screen = add("ScreenGui", root);
    auto board = add("ScrollingFrame", screen, {{"Size", px(1200, 660)}, {"Position", px(40, 30)}});
    add("UIGridLayout", board, {{"CellSize", px(110, 64)}, {"CellPadding", px(4, 4)}});
    for (int i = 0; i < cards; ++i) {
        auto card = add("Frame", board, {{"BackgroundColor3", zan::Color3{0.2, 0.2, 0.3}}});
        add("UICorner", card, {{"CornerRadius", UDim{0, 6}}});
        add("UIStroke", card, {{"Thickness", 1.0}});
        add("TextLabel", card, {{"Size", UDim2{{1, 0}, {0, 20}}}, {"Text", "Sword of item " + std::to_string(i)},
                                {"TextScaled", i % 4 == 0}, {"TextColor3", zan::Color3{1, 1, 1}}});
        add("TextButton", card, {{"Size", px(60, 24)}, {"Position", px(4, 34)}, {"Text", std::string("Buy 25")}});
        add("ImageLabel", card, {{"Size", px(36, 36)}, {"Position", px(70, 24)}, {"Image", std::string("rbx")}});
    }
    return root;
}

// Frames of the screen GUI under root as the session runs them: layout with
// write-back into the last frame's storage, gathering and drawing, up to
// glFinish; counts the items and the draws of the last frame.
void runScreenFrames(benchmark::State& state, std::shared_ptr<Instance> root) {
    guiclient::Gui gui;
    gui.playerGui = std::move(root);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        gui.items = zan::gui::layout(gui.playerGui, kWidth, kHeight, true, false, std::move(gui.items));
        gui.drawScreen(kWidth, kHeight, 0);
        glFinish();
    }
    state.counters["items"] = static_cast<double>(gui.items.size());
    state.counters["draws"] = static_cast<double>(gui.screenBatch.lastDraws());
}

void BM_GuiFrame2000Items(benchmark::State& state) {
    if (!benchWindow()) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    runScreenFrames(state, shopScreen(500));
}
BENCHMARK(BM_GuiFrame2000Items)->Unit(benchmark::kMillisecond)->UseRealTime();

// A board of 2,000 labelled cells filling the screen, 30 x 13 pixels each in a
// grid, each with its own background colour and a number in 10 pixel text.
std::shared_ptr<Instance> cellBoard() {
    auto root = Instance::create("PlayerGui", "PlayerGui");
    auto screen = add("ScreenGui", root);
    auto board = add("Frame", screen, {{"Size", UDim2{{1, 0}, {1, 0}}}, {"BackgroundTransparency", 1.0}});
    add("UIGridLayout", board, {{"CellSize", px(30, 13)}, {"CellPadding", px(1, 1)}});
    for (int i = 0; i < 2000; ++i)
        add("TextLabel", board, {{"Text", std::to_string(i)}, {"TextSize", 10.0},
                                 {"BackgroundColor3", zan::Color3{0.12 + i * 1e-4, 0.16, 0.24}},
                                 {"TextColor3", zan::Color3{1, 1, 1}}});
    return root;
}

// The screen GUI of 2,000 labelled cells as the session runs it in a 4x
// multisampled window: layout with write-back, gathering and drawing, up to
// glFinish. The CPU time is the main thread's; the rest of the real time is
// the driver's threads filling the window.
void BM_GuiFrame2000Cells(benchmark::State& state) {
    if (!multisampledWindow()) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    runScreenFrames(state, cellBoard());
}
BENCHMARK(BM_GuiFrame2000Cells)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WrapText10000Into50Pixels(benchmark::State& state) {
    if (!benchWindow()) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    std::string text;
    while (text.size() < 10000) text += "lorem ipsum dolor sit amet, consectetur adipiscing elit ";
    text.resize(10000);
    const guiclient::Pen pen = guiclient::penFor(false, 14);
    std::size_t lines = 0;
    for (auto _ : state) lines = guiclient::wrapText(text, pen, 50, true).size();
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_WrapText10000Into50Pixels)->Unit(benchmark::kMicrosecond);

// Words in a box wider than the whole text: one line that every word joins,
// so the cost per word must not grow with the line (10,000 and 100,000 words
// take times about 10x apart).
void BM_WrapTextWordsIntoWideBox(benchmark::State& state) {
    if (!benchWindow()) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    std::string text;
    for (std::int64_t i = 0; i < state.range(0); ++i) text += i % 2 ? "ipsum " : "lorem ";
    const guiclient::Pen pen = guiclient::penFor(false, 14);
    std::size_t lines = 0;
    for (auto _ : state) lines = guiclient::wrapText(text, pen, 1e12, true).size();
    state.counters["lines"] = static_cast<double>(lines);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WrapTextWordsIntoWideBox)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

// The whole frame's text work for one label: 24 sizes tried, each cut into
// pieces of a few bytes, then the last try's lines drawn.
void BM_TextScaled100000CharacterWord(benchmark::State& state) {
    if (!benchWindow()) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    guiclient::Gui gui;
    auto label = Instance::create("TextLabel", "");
    label->set("Text", std::string(100000, 'W'));
    label->set("TextScaled", true);
    zan::gui::Item item;
    item.inst = label;
    item.w = 30;
    item.h = 200;
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        gui.drawText(gui.screenBatch, item, guiclient::shownArea(item, kWidth, kHeight));
        gui.screenBatch.draw();
        glFinish();
    }
}
BENCHMARK(BM_TextScaled100000CharacterWord)->Unit(benchmark::kMillisecond)->UseRealTime();

// One unbroken word cut into pieces of a few bytes.
void BM_WrapText100000CharacterWordInto30Pixels(benchmark::State& state) {
    if (!benchWindow()) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    const std::string text(100000, 'W');
    const guiclient::Pen pen = guiclient::penFor(false, 6);
    for (auto _ : state) benchmark::DoNotOptimize(guiclient::wrapText(text, pen, 30, true).size());
}
BENCHMARK(BM_WrapText100000CharacterWordInto30Pixels)->Unit(benchmark::kMillisecond);

// 20 SurfaceGuis of 100 buttons each, on the faces of 20 parts in a row in
// front of a camera, with the world's projection loaded.
std::vector<guiclient::Gui::WorldPart> surfaceWall(guiclient::Gui& gui) {
    gui.playerGui = Instance::create("PlayerGui", "PlayerGui");
    std::vector<guiclient::Gui::WorldPart> parts;
    for (int i = 0; i < 20; ++i) {
        parts.push_back({static_cast<std::uint32_t>(i + 1), {(i - 10) * 5.0, 4, 0}, {4, 4, 1}, {}, 0, false});
        auto surface = add("SurfaceGui", gui.playerGui,
                           {{"Face", std::string("Back")}, {"_SurfacePartId", i + 1.0}, {"_SurfaceCanQuery", true}});
        for (int j = 0; j < 100; ++j)
            add("TextButton", surface, {{"Size", px(20, 20)}, {"Position", px(j % 10 * 20, j / 10 * 20)},
                                        {"Text", std::to_string(j)}});
    }
    return parts;
}

void BM_SurfaceGuis20Of100Items(benchmark::State& state) {
    if (!benchWindow()) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    guiclient::Gui gui;
    const auto parts = surfaceWall(gui);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.77, 0.77, -0.43, 0.43, 0.75, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(0, -4, -60);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gui.drawSurfaces(parts, {0, 4, 60}, {0, 4, 0}, kWidth, kHeight, 0);
        glFinish();
    }
    state.counters["canvases"] = static_cast<double>(gui.surfaceViews.size());
}
BENCHMARK(BM_SurfaceGuis20Of100Items)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SurfacePointerRayAgainst20Canvases(benchmark::State& state) {
    guiclient::Gui gui;
    const auto parts = surfaceWall(gui);
    gui.placeSurfaces(parts, {0, 4, 60}, {0, 4, 0}, kWidth, kHeight, 0);
    for (auto _ : state) benchmark::DoNotOptimize(gui.surfacePointer(kWidth / 2 + 10, kHeight / 2 + 10));
}
BENCHMARK(BM_SurfacePointerRayAgainst20Canvases)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

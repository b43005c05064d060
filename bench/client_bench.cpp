// The client's per-frame CPU work: the session loop's own frame steps with an
// empty world (no drawing, so no GL driver time), measuring and drawing 200
// lines of text with cached atlases (also into a one-pixel viewport, to part
// the driver's vertex work from its fill), and cutting the longest tool name
// a server may send to fit its slot. Needs an X display (run it under
// xvfb-run); the drawing figures then include Mesa's software rasterizer.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_opengl.h>

#include "client/draw/primitives.h"
#include "client/session.h"
#include "client/tool_bar.h"
#include "tests/support/gl_window.h"

namespace {

// One hidden window with an OpenGL context for the whole run.
SDL_Window* benchWindow() {
    static const GlWindow window(1280, 720);
    static const bool projected = [] {
        if (!window.ok()) return false;
        glMatrixMode(GL_PROJECTION);
        glOrtho(0, 1280, 720, 0, -1, 1);
        return true;
    }();
    return projected ? window.window() : nullptr;
}

std::vector<std::string> chatLines() {
    std::vector<std::string> lines;
    for (int i = 0; i < 200; ++i)
        lines.push_back("Player" + std::to_string(i) + ": meet me at the tower, round " + std::to_string(i % 7) +
                        " starts soon \xC3\xA9t\xC3\xA9");
    return lines;
}

void BM_SessionFrameUpdate(benchmark::State& state) {
    SDL_Window* window = benchWindow();
    if (!window) return state.SkipWithError("no display");
    Options options;
    options.port = 1;  // nothing answers: the session stays connecting
    bool restart = false;
    Session session(options, window, 0, restart);
    for (auto _ : state) benchmark::DoNotOptimize(updateFrame(session));
}
BENCHMARK(BM_SessionFrameUpdate);

void BM_TextWidth200Lines(benchmark::State& state) {
    if (!benchWindow()) return state.SkipWithError("no display");
    const std::vector<std::string> lines = chatLines();
    mazeHud::textWidth("warm", 16);  // bakes the atlas before the timing
    for (auto _ : state) {
        double total = 0;
        for (const std::string& line : lines) total += mazeHud::textWidth(line, 16);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_TextWidth200Lines);

void BM_TextDraw200Lines(benchmark::State& state) {
    if (!benchWindow()) return state.SkipWithError("no display");
    const std::vector<std::string> lines = chatLines();
    mazeHud::text(0, 0, "warm", 12);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        for (std::size_t i = 0; i < lines.size(); ++i)
            mazeHud::text(4 + 400 * (i / 50), 14.0 * (i % 50), lines[i], 12);
        mazeHud::flushText();
        glFinish();
    }
}
BENCHMARK(BM_TextDraw200Lines)->Unit(benchmark::kMicrosecond);

// The same without the rasterizer: only the client's side of the drawing
// (decoding, glyph layout, the driver's calls) is timed.
void BM_TextSubmit200Lines(benchmark::State& state) {
    if (!benchWindow()) return state.SkipWithError("no display");
    const std::vector<std::string> lines = chatLines();
    mazeHud::text(0, 0, "warm", 12);
    for (auto _ : state) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            mazeHud::text(4 + 400 * (i / 50), 14.0 * (i % 50), lines[i], 12);
        mazeHud::flushText();
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TextSubmit200Lines)->Unit(benchmark::kMicrosecond);

// The same into a viewport of one pixel: the driver still transforms and
// sets up every quad, but fills (next to) nothing, which splits the drawing's
// time between the vertex work and the rasterizer's fill.
void BM_TextDraw200LinesNoFill(benchmark::State& state) {
    if (!benchWindow()) return state.SkipWithError("no display");
    const std::vector<std::string> lines = chatLines();
    mazeHud::text(0, 0, "warm", 12);
    glViewport(0, 0, 1, 1);
    for (auto _ : state) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            mazeHud::text(4 + 400 * (i / 50), 14.0 * (i % 50), lines[i], 12);
        mazeHud::flushText();
        glFinish();
    }
    glViewport(0, 0, 1280, 720);
}
BENCHMARK(BM_TextDraw200LinesNoFill)->Unit(benchmark::kMicrosecond);

// A full bar of the longest names a "tools" message can leave, cut to fit
// as every frame's tool bar does.
void BM_FitFullToolBar(benchmark::State& state) {
    if (!benchWindow()) return state.SkipWithError("no display");
    const std::string name(kMaxToolNameBytes, 'W');
    mazeHud::textWidth("warm", 12);
    for (auto _ : state)
        for (std::size_t slot = 0; slot < kMaxToolSlots; ++slot) benchmark::DoNotOptimize(fitToolName(name));
}
BENCHMARK(BM_FitFullToolBar)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

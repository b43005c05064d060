// The social overlay per frame under the software OpenGL of the test
// machines: 200 players in the list, 80 chat lines in the open chat window
// and 30 speakers' bubbles, drawn as the session draws them, each iteration
// one whole frame finished by the rasterizer (glFinish). Also the same frame
// where every chat line and bubble is one huge message, which line breaking
// must cut short, one of texts and lists far larger than the window, and
// the settings menu open over a long list.
// Needs an X display (xvfb-run, LIBGL_ALWAYS_SOFTWARE=1).
#include <benchmark/benchmark.h>

#include <string>

#include <SDL.h>
#include <SDL_opengl.h>

#include "client/draw/primitives.h"
#include "client/hud/hud.h"
#include "tests/support/gl_window.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

SDL_Window* benchWindow() {
    static const GlWindow window(kWidth, kHeight);
    return window.ok() ? window.window() : nullptr;
}

void begin2D() {
    glViewport(0, 0, kWidth, kHeight);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kWidth, kHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// The overlay with 200 players of two stats, 80 chat lines and 30 speakers
// with three bubbles each; every text is `text`.
void fill(social::Hud& hud, const std::string& text) {
    zan::Json::Array list;
    for (int id = 1; id <= 200; ++id) {
        list.push_back(zan::Json::Object{{"id", id},
                                         {"n", "Player" + std::to_string(id)},
                                         {"ls", zan::Json::Array{zan::Json::Object{{"n", "Score"}, {"v", id * 7}},
                                                                 zan::Json::Object{{"n", "Wins"}, {"v", id}}}}});
    }
    hud.onMessage(zan::Json::Object{{"t", "players"}, {"list", list}}, 0);
    for (int line = 0; line < 80; ++line) {
        hud.onMessage(zan::Json::Object{{"t", "chat"}, {"name", "Speaker" + std::to_string(line % 30)}, {"text", text}},
                      0);
    }
    hud.chatOpen = true;
}

void hudFrame(benchmark::State& state, const std::string& text) {
    if (!benchWindow()) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    social::Hud hud;
    fill(hud, text);
    double now = 1;
    for (auto _ : state) {
        begin2D();
        {
            const mazeHud::Layer2D layer(kWidth, kHeight);
            int speaker = 0;
            for (const auto& [name, bubbles] : hud.bubbles) {
                hud.drawBubbles(layer.batch(), bubbles, 40 + 40 * speaker, 400, now);
                ++speaker;
            }
        }
        hud.draw(kWidth, kHeight, now, "Player1");
        glFinish();
        now += 1.0 / 60;
        if (now > 5) now = 1;
    }
}

void BM_HudFrame200Players80Lines30Speakers(benchmark::State& state) {
    hudFrame(state, "see you at the castle after this round, bring the key");
}
BENCHMARK(BM_HudFrame200Players80Lines30Speakers)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HudFrameWithHugeMessages(benchmark::State& state) {
    hudFrame(state, std::string(200'000, 'w'));
}
BENCHMARK(BM_HudFrameWithHugeMessages)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a server can make far larger than the window: a 7 MB notice, 10,000
// players, the first with a 1 MB name and 100,000 stat cells, and a friend
// request from a 1 MB name. Only what shows is measured and drawn, so the
// frame costs about what the ordinary one above does.
void BM_HudFrameHugeNoticeNamesAndList(benchmark::State& state) {
    if (!benchWindow()) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    social::Hud hud;
    const std::string huge(1'000'000, 'W');
    social::Entry first{1, huge, false, {}};
    for (int j = 0; j < 100'000; ++j) first.stats.push_back({"Stat", std::to_string(j)});
    hud.players.push_back(first);
    for (int id = 2; id <= 10'000; ++id) hud.players.push_back({id, "Player" + std::to_string(id), false, {}});
    hud.toasts.push_back({5, huge, 1e9, 0, false});
    hud.notice = std::string(7'000'000, 'n');
    hud.noticeUntil = 1e9;
    double now = 1;
    for (auto _ : state) {
        begin2D();
        hud.draw(kWidth, kHeight, now, huge);
        glFinish();
        now += 1.0 / 60;
    }
}
BENCHMARK(BM_HudFrameHugeNoticeNamesAndList)->Unit(benchmark::kMillisecond)->UseRealTime();

// The settings menu open on its Players tab over a list of 10,000 players
// of one stat: the window-wide veil and the panels over the list's panel,
// most of the window's pixels covered two or three times by shapes.
void BM_HudFrameMenuOver10000Players(benchmark::State& state) {
    if (!benchWindow()) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    social::Hud hud;
    for (int id = 1; id <= 10'000; ++id)
        hud.players.push_back({id, "Player" + std::to_string(id), false, {{"Coins", std::to_string(id * 7)}}});
    hud.menuOpen = true;
    hud.menuAnim = 1;
    double now = 1;
    for (auto _ : state) {
        begin2D();
        hud.draw(kWidth, kHeight, now, "Player1");
        glFinish();
        now += 1.0 / 60;
    }
}
BENCHMARK(BM_HudFrameMenuOver10000Players)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// The world pass per frame under the software OpenGL of the test machines:
// a world of 2,000 parts and 20 characters against the same frame with only
// the sky. Each iteration is one whole frame, finished by the rasterizer
// (glFinish), so frames per second include the drawing. Needs an X display
// (run it under xvfb-run with LIBGL_ALWAYS_SOFTWARE=1).
#include <benchmark/benchmark.h>

#include <numbers>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_opengl.h>

#include "client/part_texture.h"
#include "client/world_renderer.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

// One hidden window of the client's size with an OpenGL context for the run.
SDL_Window* benchWindow() {
    static SDL_Window* window = [] {
        SDL_Window* created = nullptr;
        if (SDL_Init(SDL_INIT_VIDEO) == 0) {
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
            SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
            SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
            created = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            if (created && !SDL_GL_CreateContext(created)) created = nullptr;
        }
        return created;
    }();
    return window;
}

// 2,000 boxes on a 40 x 50 grid around the camera's view, and 20 characters
// of six body parts each, all in view of the default camera.
std::vector<DrawPart> busyWorld() {
    std::vector<DrawPart> parts;
    std::uint32_t id = 1;
    for (int row = 0; row < 50; ++row)
        for (int column = 0; column < 40; ++column) {
            DrawPart part;
            part.id = id++;
            part.name = "Brick";
            part.position = {(column - 20) * 3.0, 0.5 + (row % 3), -row * 3.0};
            part.size = {2.5, 1.0 + (row % 3), 2.5};
            part.colour = {0.2 + 0.02 * (column % 30), 0.5, 0.8 - 0.01 * row};
            part.rotation = {0, 15.0 * (column % 4), 0};
            parts.push_back(part);
        }
    const struct {
        const char* name;
        zan::Vec3 offset, size;
    } body[] = {{"Torso", {0, 3, 0}, {2, 2, 1}},     {"Head", {0, 4.5, 0}, {2, 1, 1}},
                {"Left Arm", {-1.5, 3, 0}, {1, 2, 1}}, {"Right Arm", {1.5, 3, 0}, {1, 2, 1}},
                {"Left Leg", {-0.5, 1, 0}, {1, 2, 1}}, {"Right Leg", {0.5, 1, 0}, {1, 2, 1}}};
    for (int c = 0; c < 20; ++c) {
        const zan::Vec3 origin{(c % 5 - 2) * 5.0, 3, -(c / 5) * 6.0};
        for (const auto& piece : body) {
            DrawPart part;
            part.id = id++;
            part.name = piece.name;
            part.model = "Player" + std::to_string(c);
            part.hasYaw = true;
            part.yaw = c * 0.3;
            part.origin = origin;
            part.position = {origin.x + piece.offset.x, piece.offset.y, origin.z + piece.offset.z};
            part.size = piece.size;
            part.colour = {1, 0.8, 0.6};
            parts.push_back(part);
        }
    }
    return parts;
}

void drawFrames(benchmark::State& state, const std::vector<DrawPart>& parts) {
    if (!benchWindow()) return state.SkipWithError("no display");
    WorldState world;
    Controls controls;
    WorldInputs inputs;
    inputs.parts = &parts;
    inputs.ownName = "Player0";
    inputs.width = kWidth;
    inputs.height = kHeight;
    inputs.dt = 1.0 / 60;
    inputs.snapshots = 10;
    inputs.partTexture = makePartTexture();
    for (auto _ : state) {
        drawWorld(world, controls, inputs);
        glFinish();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["parts"] = static_cast<double>(parts.size());
    const GLuint texture = inputs.partTexture;
    glDeleteTextures(1, &texture);
}

void BM_WorldFrameSkyOnly(benchmark::State& state) {
    drawFrames(state, {});
}
BENCHMARK(BM_WorldFrameSkyOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WorldFrame2000Parts20Characters(benchmark::State& state) {
    drawFrames(state, busyWorld());
}
BENCHMARK(BM_WorldFrame2000Parts20Characters)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// The world pass per frame under the software OpenGL of the test machines:
// a world of 2,000 parts and 20 characters against the same frame with only
// the sky, with and without shadows and in a window multisampled as the
// client's is, and a world of 500 catalog-mesh parts and 50 clothed
// characters with and without shadows, and the first world with debris at its
// bound. Each iteration is one whole frame, finished by
// the rasterizer (glFinish), so frames per second include the drawing. Needs
// an X display (run it under xvfb-run with LIBGL_ALWAYS_SOFTWARE=1). Also
// the parsing of a catalog mesh of 100,000 vertices.
#include <benchmark/benchmark.h>

#include <chrono>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>
#include <SDL_opengl.h>

#include "client/world/catalog_mesh.h"
#include "client/world/clothing.h"
#include "client/world/part_texture.h"
#include "client/world/world_renderer.h"
#include "tests/support/child_process.h"
#include "tests/support/gl_window.h"
#include "tests/support/loopback_server.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

// A hidden window of the client's size for the run, its OpenGL context made
// current: single-sampled, or with the 4x multisampling that the client's
// window asks for.
SDL_Window* benchWindow(bool multisampled = false) {
    if (multisampled) {
        static const GlWindow window(kWidth, kHeight, 4);
        return window.makeCurrent() ? window.window() : nullptr;
    }
    static const GlWindow window(kWidth, kHeight);
    return window.makeCurrent() ? window.window() : nullptr;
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

// A grid mesh of columns x rows positions with texture coordinates, as the
// web API serves it: two triangles per cell.
std::string gridMesh(int columns, int rows) {
    std::string text;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            text += "v " + std::to_string(c * 0.1) + " " + std::to_string(std::sin(c * 0.2) * std::cos(r * 0.2)) +
                    " " + std::to_string(r * 0.1) + "\n";
            text += "vt " + std::to_string(double(c) / columns) + " " + std::to_string(double(r) / rows) + "\n";
        }
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < columns; ++c) {
            const int a = r * columns + c + 1, b = a + 1, d = a + columns, e = d + 1;
            text += "f " + std::to_string(a) + "/" + std::to_string(a) + " " + std::to_string(b) + "/" +
                    std::to_string(b) + " " + std::to_string(e) + "/" + std::to_string(e) + " " + std::to_string(d) +
                    "/" + std::to_string(d) + "\n";
        }
    return text;
}

void BM_ParseCatalogMesh100000Vertices(benchmark::State& state) {
    const std::string text = gridMesh(130, 131);  // 129 x 130 cells: 100,620 vertices
    std::size_t vertices = 0;
    for (auto _ : state) {
        const CatalogMesh mesh = parseCatalogObj(text);
        vertices = mesh.vertices.size();
        benchmark::DoNotOptimize(mesh.vertices.data());
    }
    state.counters["vertices"] = static_cast<double>(vertices);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseCatalogMesh100000Vertices)->Unit(benchmark::kMillisecond);

// What the frame draws besides its parts, and where.
struct Extras {
    CatalogMeshes* meshes = nullptr;
    const clothing::Cache* clothing = nullptr;
    bool shadows = false;
    // In the multisampled window, each frame ends with a buffer swap (which
    // resolves the samples) instead of glFinish, as the client's frames do.
    bool multisampled = false;
    // Debris pieces in the air for the whole run (their clock stands still).
    std::size_t debris = 0;
};

// Pieces of the characters' body parts thrown all over the view, tumbled.
std::vector<Debris> flyingDebris(const std::vector<DrawPart>& parts, std::size_t count) {
    std::vector<DrawPart> body;
    for (const DrawPart& part : parts)
        if (part.hasYaw) body.push_back(part);
    std::vector<Debris> pieces;
    for (std::size_t i = 0; i < count && !body.empty(); ++i) {
        Debris piece;
        piece.part = body[i % body.size()];
        piece.position = {(i % 50 - 25) * 1.2, 1.0 + (i / 50) % 8, -((i / 400) * 6.0) - 2};
        piece.angles = {i * 37.0, i * 53.0, i * 71.0};
        piece.age = 1;
        pieces.push_back(piece);
    }
    return pieces;
}

void drawFrames(benchmark::State& state, const std::vector<DrawPart>& parts, const Extras& extras = {}) {
    SDL_Window* window = benchWindow(extras.multisampled);
    if (!window) return state.SkipWithError("no display");
    WorldState world;
    double pitch = 0.45;
    WorldInputs inputs;
    inputs.meshes = extras.meshes;
    inputs.clothing = extras.clothing;
    inputs.shadows = extras.shadows;
    inputs.parts = &parts;
    inputs.ownName = "Player0";
    inputs.width = kWidth;
    inputs.height = kHeight;
    inputs.dt = extras.debris ? 0 : 1.0 / 60;
    inputs.snapshots = 10;
    world.debris.pieces = flyingDebris(parts, extras.debris);
    inputs.distance = 20;
    const gl::Texture partTexture = makePartTexture();
    inputs.partTexture = partTexture.id();
    for (auto _ : state) {
        drawWorld(world, pitch, inputs);
        if (extras.multisampled)
            SDL_GL_SwapWindow(window);
        else
            glFinish();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["parts"] = static_cast<double>(parts.size());
}

void BM_WorldFrameSkyOnly(benchmark::State& state) {
    drawFrames(state, {});
}
BENCHMARK(BM_WorldFrameSkyOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WorldFrame2000Parts20Characters(benchmark::State& state) {
    drawFrames(state, busyWorld());
}
BENCHMARK(BM_WorldFrame2000Parts20Characters)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same world with debris at its bound of pieces, as when characters
// keep dying.
void BM_WorldFrame2000Parts20Characters2000Debris(benchmark::State& state) {
    drawFrames(state, busyWorld(), {.debris = kMaxDebrisPieces});
}
BENCHMARK(BM_WorldFrame2000Parts20Characters2000Debris)->Unit(benchmark::kMillisecond)->UseRealTime();

// With the shadows on, as the client has them unless the player turns them
// off: the characters' shadows fall on the boxes they stand on.
void BM_WorldFrame2000Parts20CharactersShadowsOn(benchmark::State& state) {
    drawFrames(state, busyWorld(), {.shadows = true});
}
BENCHMARK(BM_WorldFrame2000Parts20CharactersShadowsOn)->Unit(benchmark::kMillisecond)->UseRealTime();

// The client's whole world frame: its window's 4x multisampling, the shadows
// and the swap; with only the sky, the least any frame of the client costs.
void BM_ClientWindowFrameSkyOnly(benchmark::State& state) {
    drawFrames(state, {}, {.shadows = true, .multisampled = true});
}
BENCHMARK(BM_ClientWindowFrameSkyOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ClientWindowFrame2000Parts20Characters(benchmark::State& state) {
    drawFrames(state, busyWorld(), {.shadows = true, .multisampled = true});
}
BENCHMARK(BM_ClientWindowFrame2000Parts20Characters)->Unit(benchmark::kMillisecond)->UseRealTime();

// A floor, 500 parts showing one of five catalog meshes of 200 triangles
// on a 25 x 20 grid, and 50 characters in shirts and pants.
std::vector<DrawPart> meshWorld() {
    std::vector<DrawPart> parts;
    DrawPart floor;
    floor.name = "Baseplate";
    floor.position = {0, -0.5, -30};
    floor.size = {200, 1, 200};
    parts.push_back(floor);
    for (int i = 0; i < 500; ++i) {
        DrawPart part;
        part.name = "Statue";
        part.position = {(i % 25 - 12) * 4.0, 2, -(i / 25) * 4.0 - 4};
        part.size = {2, 3, 2};
        part.mesh = 1 + i % 5;
        part.tex = true;
        parts.push_back(part);
    }
    std::vector<DrawPart> characters = busyWorld();
    characters.erase(characters.begin(), characters.begin() + 2000);  // the 20 characters
    for (int copy = 0; copy < 50; ++copy)
        for (int piece = 0; piece < 6; ++piece) {
            DrawPart part = characters[static_cast<std::size_t>(copy % 20 * 6 + piece)];
            part.model = "Player" + std::to_string(copy);
            const double shift = copy / 20 * 2.5;
            part.origin.x += shift;
            part.position.x += shift;
            part.shirt = 1;
            part.pants = 2;
            parts.push_back(part);
        }
    return parts;
}

// Five meshes and two clothing pictures, the latter fetched through the
// client's own cache from a loopback web API, as a session would.
struct MeshScene {
    CatalogMeshes meshes;
    clothing::Cache clothes;
    TempFolder home;

    MeshScene() {
        for (unsigned id = 1; id <= 5; ++id) meshes.emplace(id, parseCatalogObj(gridMesh(11, 11 + int(id))));
        for (auto& [id, mesh] : meshes) {
            mesh.pixelWidth = mesh.pixelHeight = 64;
            mesh.pixels.assign(64 * 64 * 4, static_cast<char>(40 * id));
            uploadCatalogPicture(mesh);
        }
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        std::string picture{char(0), char(64), char(0), char(64)};
        picture.append(64 * 64 * 4, '\x90');
        zantest::LoopbackServer api({zantest::answer(zantest::httpText(200, picture))});
        for (int frame = 0; frame < 1000 && !(clothes.get(1) && clothes.get(2)); ++frame) {
            clothes.want(api.url(""), 1);
            clothes.want(api.url(""), 2);
            clothes.pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

void meshFrames(benchmark::State& state, bool shadows) {
    if (!benchWindow()) return state.SkipWithError("no display");
    MeshScene scene;
    if (!scene.clothes.get(1)) return state.SkipWithError("clothing did not arrive");
    drawFrames(state, meshWorld(), {&scene.meshes, &scene.clothes, shadows});
}

void BM_WorldFrame500Meshes50ClothedShadowsOn(benchmark::State& state) {
    meshFrames(state, true);
}
BENCHMARK(BM_WorldFrame500Meshes50ClothedShadowsOn)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WorldFrame500Meshes50ClothedShadowsOff(benchmark::State& state) {
    meshFrames(state, false);
}
BENCHMARK(BM_WorldFrame500Meshes50ClothedShadowsOff)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

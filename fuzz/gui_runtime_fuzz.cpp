// The GUI runtime as a hostile server and its scripts drive it: the input is
// a JSON array of steps, each a game message for the GUI ("gui", "guiupdate",
// "surfaceupdate", "remote", "hp", dispatched as the session dispatches them)
// or an input event or a frame:
//   {"down": [x, y, button]}  {"up": [x, y]}  {"move": [x, y]}
//   {"wheel": [x, y, steps]}  {"key": [scancode, down]}  {"text": "typed"}
//   {"parts": [[id, x, y, z, sx, sy, sz, rx, ry, rz], ...]}  (the world's parts)
//   {"camera": [eye x, y, z, target x, y, z]}
//   {"frame": [w, h]}  (the scripts' tick, the screen layout, the canvases
//                       placed in the world and the pointer's hit tests)
// Whatever they hold, every laid-out item has its object and a depth within
// the limit, a canvas has a finite size, the pointer only ever finds objects
// that were laid out, and a destroyed TextBox never keeps the focus after a
// frame. A crash, a sanitizer report or a hang is a finding as well.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "client/dispatcher.h"
#include "core/json.h"
#include "core/json_int.h"
#include "fuzz/check.h"
#include "gui/hit_test.h"
#include "gui/layout.h"
#include "tests/client/message_state.h"

namespace {

using zan::Json;
using Instances = std::vector<std::shared_ptr<zan::Instance>>;

// Windows from a single pixel up to a large display: the layout's work grows
// with the window, not with what the server may name.
constexpr int kLargestWindow = 4096;

int integer(const Json& value, int fallback = 0) {
    return zan::jsonInteger<int>(value, fallback);
}

int coordinate(const Json& value) {
    return std::clamp(integer(value), -kLargestWindow, 2 * kLargestWindow);
}

zan::Vec3 vec3(const Json::Array& numbers, std::size_t from) {
    const auto at = [&](std::size_t i) { return i < numbers.size() ? numbers[i].num(0) : 0.0; };
    return {at(from), at(from + 1), at(from + 2)};
}

struct World {
    std::vector<guiclient::Gui::WorldPart> parts;
    zan::Vec3 eye{0, 5, -20}, target{0, 5, 0};
    int width = 800, height = 600;
    int pointerX = 0, pointerY = 0;
};

// Every object a laid-out screen item or canvas item holds.
Instances laidOut(const guiclient::Gui& gui) {
    Instances all;
    for (const zan::gui::Item& item : gui.items) all.push_back(item.inst);
    for (const auto& view : gui.surfaceViews)
        for (const zan::gui::Item& item : view.items) all.push_back(item.inst);
    return all;
}

bool among(const Instances& all, const std::shared_ptr<zan::Instance>& inst) {
    return std::find(all.begin(), all.end(), inst) != all.end();
}

void checkItems(const std::vector<zan::gui::Item>& items) {
    for (const zan::gui::Item& item : items) {
        check(item.inst != nullptr, "every item has its object");
        check(item.depth >= 0 && item.depth < zan::gui::kMaxDepth, "every item lies within the depth limit");
    }
}

// The session's left release: MouseButton1Up on the pressed object, and a
// click when the pointer is still over it.
void release(guiclient::Gui& gui, int x, int y) {
    if (!gui.playerGui) return;
    const std::shared_ptr<zan::Instance> target = gui.pointerTarget(x, y);
    gui.fireMouse("MouseButton1", false, target != nullptr, x, y);
    if (!gui.pressed) return;
    const std::shared_ptr<zan::Instance> pressed = std::move(gui.pressed);
    gui.pressed.reset();
    pressed->MouseButton1Up.fire({static_cast<double>(x), static_cast<double>(y)});
    if (pressed == target) {
        pressed->MouseButton1Click.fire({});
        pressed->Activated.fire({});
    }
}

// The session's frame for the GUI: tick and layout, then the canvases.
void frame(guiclient::Gui& gui, World& world, double now) {
    if (gui.scriptHost) {
        gui.scriptHost->tick(1.0 / 60);
        gui.items = zan::gui::layout(gui.playerGui, world.width, world.height, true, false);
        if (gui.focused && gui.focused->destroyed()) gui.focused.reset();
        check(!gui.focused || !gui.focused->destroyed(), "a destroyed TextBox loses the focus");
    }
    gui.placeSurfaces(world.parts, world.eye, world.target, world.width, world.height, now);
    checkItems(gui.items);
    for (const auto& view : gui.surfaceViews) {
        check(std::isfinite(view.surface.width) && view.surface.width > 0 && std::isfinite(view.surface.height) &&
                  view.surface.height > 0,
              "a canvas has a finite size");
        checkItems(view.items);
    }
    const Instances all = laidOut(gui);
    const std::shared_ptr<zan::Instance> hit = zan::gui::hitTest(gui.items, world.pointerX, world.pointerY);
    check(!hit || among(all, hit), "the screen's hit test finds a laid-out object");
    const std::shared_ptr<zan::Instance> target = gui.pointerTarget(world.pointerX, world.pointerY);
    check(!target || among(all, target), "the pointer finds a laid-out object");
}

void step(const Json& input, MessageState& session, World& world) {
    guiclient::Gui& gui = session.gui;
    const std::string type = input.at("t").str();
    if (!type.empty()) {
        if (type == "gui" || type == "guiupdate" || type == "surfaceupdate" || type == "remote" || type == "hp")
            dispatchMessage(input, session.targets());
        return;
    }
    const Json::Array& args = input.at("down").array();
    if (!args.empty()) {
        world.pointerX = coordinate(args[0]);
        world.pointerY = args.size() > 1 ? coordinate(args[1]) : 0;
        if (gui.playerGui) gui.mouseDown(world.pointerX, world.pointerY, args.size() > 2 ? integer(args[2], 1) : 1);
        return;
    }
    if (const Json::Array& up = input.at("up").array(); !up.empty()) {
        release(gui, coordinate(up[0]), up.size() > 1 ? coordinate(up[1]) : 0);
        return;
    }
    if (const Json::Array& move = input.at("move").array(); !move.empty()) {
        world.pointerX = coordinate(move[0]);
        world.pointerY = move.size() > 1 ? coordinate(move[1]) : 0;
        if (gui.playerGui) gui.mouseMove(world.pointerX, world.pointerY);
        return;
    }
    if (const Json::Array& wheel = input.at("wheel").array(); !wheel.empty()) {
        const double steps = wheel.size() > 2 ? wheel[2].num(0) : 1;
        guiclient::Gui::scrollItems(gui.items, wheel[0].num(0), wheel.size() > 1 ? wheel[1].num(0) : 0, steps);
        return;
    }
    if (const Json::Array& key = input.at("key").array(); !key.empty()) {
        const int scancode = std::clamp(integer(key[0]), 0, 511);
        const bool down = key.size() < 2 || key[1].boolean(true);
        if (!gui.playerGui) return;
        if (gui.focused) gui.textKey(scancode, down);
        else gui.key(scancode, down, false);
        return;
    }
    if (const Json& text = input.at("text"); text.isString()) {
        gui.textInput(text.str().c_str());
        return;
    }
    if (const Json::Array& parts = input.at("parts").array(); !parts.empty()) {
        world.parts.clear();
        for (const Json& each : parts) {
            const Json::Array& numbers = each.array();
            guiclient::Gui::WorldPart part;
            part.id = numbers.empty() ? 0 : zan::jsonInteger<std::uint32_t>(numbers[0], 0);
            part.position = vec3(numbers, 1);
            part.size = vec3(numbers, 4);
            part.rotation = vec3(numbers, 7);
            world.parts.push_back(part);
        }
        return;
    }
    if (const Json::Array& camera = input.at("camera").array(); !camera.empty()) {
        world.eye = vec3(camera, 0);
        world.target = vec3(camera, 3);
        return;
    }
    if (const Json::Array& size = input.at("frame").array(); !size.empty()) {
        world.width = std::clamp(integer(size[0], 800), 1, kLargestWindow);
        world.height = size.size() > 1 ? std::clamp(integer(size[1], 600), 1, kLargestWindow) : world.height;
        session.now += 1.0 / 60;
        frame(gui, world, session.now);
    }
}

}  // namespace

// The runtime keeps nothing on disk, but a "welcome" among the messages
// would: the run keeps the per-user folder in a temporary one, removed when
// it ends.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    useTemporaryDataHome("zan-gui-runtime-fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Json input;
    if (!readInputJson(data, size, input)) return 0;
    MessageState session;
    session.gui.send = [](const std::string&, bool) {};
    session.gui.enableTextInput = [](bool) {};
    World world;
    for (const Json& each : input.array()) {
        step(each, session, world);
        check((session.gui.playerGui != nullptr) == (session.gui.scriptHost != nullptr),
              "the GUI is loaded exactly when its scripts run");
    }
    // A last frame sees what the last steps left.
    frame(session.gui, world, session.now + 1.0 / 60);
    return 0;
}

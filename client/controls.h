#pragma once
// The player's own controls: the keys held, the camera's direction and
// distance, and the rules that turn them into looking, zooming and walking.
// Everything here is plain state and arithmetic; player_input routes the
// window's events into it and sends what it produces.
#include "client/world/maze_round.h"
#include "core/json.h"
#include <array>
#include <chrono>
#include <cstddef>

// Scancodes below this have a place in the key-state table.
constexpr std::size_t kKeyStateSize = 512;

// A maze round's start resets yaw, pitch and the wanted distance as well.
struct Controls {
    std::array<bool, kKeyStateSize> keys{};  // held keys by SDL scancode
    bool jumpLatch = false;    // a Space press not yet sent in an "input" message
    bool rightDrag = false;    // the right button is held for looking around
    bool mouseLocked = false;  // this frame's lock decision
    bool firstPerson = false;  // this frame's first-person decision
    double yaw = 0;            // radians; not wrapped
    double pitch = 0.45;       // radians
    double targetDistance = 20;  // camera distance wanted (zoom)
    double distance = 20;        // camera distance shown, eased towards the target
    double nextFireTime = 0;     // session clock of the earliest next "fire"
    std::chrono::steady_clock::time_point lastInput;  // when the last "input" went out
};

// Lets go of every held key and of a jump not yet sent. Called whenever the
// keyboard goes elsewhere (the window loses the focus, a text field takes
// the keys), since the key releases will then never reach the table and a
// held movement key would keep the character walking.
void releaseKeys(Controls& controls);

// Radians per pixel of mouse motion at a camera sensitivity of 0..1.
double lookSpeed(double sensitivity);

// Turns the camera by a relative mouse motion; the pitch stays within
// -1.45..1.45 in first person and 0.05..1.45 otherwise.
void lookAround(Controls& controls, double xrel, double yrel, double sensitivity);

// The wheel's precise vertical amount moves the wanted distance by 1.5 units
// per step within 0..60; below 2 it becomes 0 (first person).
void zoom(Controls& controls, double wheel);

// Moves the shown distance towards the wanted one over the frame step dt.
void easeDistance(Controls& controls, double dt);

// The movement wanted this frame: forward and right each -1, 0 or 1.
struct Movement {
    double forward = 0;
    double right = 0;
    bool jump = false;
};

// From the key-state table and the jump latch: W/Up forward, S/Down back,
// D/Right right, A/Left left, Space or the latch jump.
Movement heldMovement(const Controls& controls);

// The scripted walk of a demo run at session clock now: the camera circles
// (yaw, pitch and distance are set), the character walks forward and to the
// right and jumps for 0.15 s of every 2.
Movement demoMovement(Controls& controls, double now);

// The "input" message for a movement seen along yaw: with yaw 0 forward is
// -z and right is +x.
zan::Json inputMessage(const Movement& movement, double yaw, bool lock);

// Turns the camera to a maze mode's start view: yaw, pitch and the wanted
// distance.
void turnToStart(Controls& controls, const CameraStart& start);

// First person: welcomed, zoomed in below 1 and the maze mode allowing it.
bool isFirstPerson(bool welcomed, double targetDistance, const MazeRound& maze);

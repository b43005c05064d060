/*
 * Turns mouse, wheel and key state into a camera direction, a zoom distance and a movement
 * message. Zooming, the demo and a start view change only the wanted distance; easeDistance has to
 * run per frame for the shown one to follow. The camera's yaw also serves to turn held keys into
 * world directions.
 */
#include "client/controls.h"

#include <SDL_scancode.h>

#include <algorithm>
#include <cmath>

void releaseKeys(Controls& controls) {
    controls.keys.fill(false);
    controls.jumpLatch = false;
}

// The 0.2 keeps the camera turning at sensitivity 0 (0.0016 per pixel); 0.5 gives 0.008.
double lookSpeed(double sensitivity) {
    return (sensitivity * 1.6 + 0.2) * 0.008;
}

void lookAround(Controls& controls, double xrel, double yrel, double sensitivity) {
    const double k = lookSpeed(sensitivity);
    controls.yaw -= xrel * k;
    // A pitch left below 0.05 by first person is lifted to 0.05 by the first call after leaving
    // it.
    const double lowest = controls.firstPerson ? -1.45 : 0.05;
    controls.pitch = std::clamp(controls.pitch + yrel * k, lowest, 1.45);
}

void zoom(Controls& controls, double wheel) {
    double distance = std::clamp(controls.targetDistance - 1.5 * wheel, 0.0, 60.0);
    if (distance < 2) distance = 0;
    controls.targetDistance = distance;
}

void easeDistance(Controls& controls, double dt) {
    // The exponential makes the result independent of the frame rate: two steps of dt/2 end where
    // one step of dt does.
    controls.distance += (controls.targetDistance - controls.distance) * (1 - std::exp(-18 * dt));
}

Movement heldMovement(const Controls& controls) {
    const auto held = [&](SDL_Scancode key) { return controls.keys[key] ? 1.0 : 0.0; };
    // Taking the larger keeps W and Up together at 1, not 2; opposite keys cancel to 0.
    const auto either = [&](SDL_Scancode a, SDL_Scancode b) { return std::max(held(a), held(b)); };
    Movement movement;
    movement.forward = either(SDL_SCANCODE_W, SDL_SCANCODE_UP) - either(SDL_SCANCODE_S, SDL_SCANCODE_DOWN);
    movement.right = either(SDL_SCANCODE_D, SDL_SCANCODE_RIGHT) - either(SDL_SCANCODE_A, SDL_SCANCODE_LEFT);
    movement.jump = controls.jumpLatch || controls.keys[SDL_SCANCODE_SPACE];
    return movement;
}

Movement demoMovement(Controls& controls, double now) {
    controls.yaw = 0.3 * now;
    controls.pitch = 0.18;
    controls.targetDistance = 14;
    return {1, 0.4, std::fmod(now, 2.0) < 0.15};
}

// At yaw pi/2, forward 1 gives x -1 and z 0, and right 1 gives x 0 and z -1.
zan::Json inputMessage(const Movement& movement, double yaw, bool lock) {
    const double f = movement.forward, s = movement.right;
    return zan::Json::Object{{"t", "input"},
                             {"x", s * std::cos(yaw) - f * std::sin(yaw)},
                             {"z", -f * std::cos(yaw) - s * std::sin(yaw)},
                             {"jump", movement.jump},
                             {"lock", lock},
                             {"yaw", yaw}};
}

void turnToStart(Controls& controls, const CameraStart& start) {
    controls.yaw = start.yaw;
    controls.pitch = start.pitch;
    controls.targetDistance = start.distance;
}

bool isFirstPerson(bool welcomed, double targetDistance, const MazeRound& maze) {
    return welcomed && targetDistance < 1 && maze.allowsFirstPerson();
}

#pragma once
// What a client's window on a display of the test's own shows now, read
// through the X server: for tests that act in the window and check what it
// shows once the state they wait for holds.
#include "tests/support/ppm_image.h"
#include "tests/support/x_input.h"

inline Ppm capture(XInput& input) {
    Ppm image;
    image.pixels = input.pixels(image.width, image.height);
    return image;
}

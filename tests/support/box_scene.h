#pragma once
// The three ways an error box of the programs reaches an X11 screen, each set
// up on a display of the test's own so that the box is drawn that way
// whatever this machine has installed:
// - SDL's own box, which SDL draws when the X server has a core font that
//   its box can use: the display's font path holds one, made from the
//   DejaVu Sans TrueType font, and PATH has neither zenity nor xmessage;
// - zenity, which SDL runs when it cannot draw its own box: the display has
//   only the X server's built-in fonts ("fixed" and "cursor", none of which
//   SDL's box takes) and PATH has zenity alone;
// - xmessage, which the programs run when SDL shows no box: the same
//   display, and PATH has xmessage alone.
#include <memory>
#include <ostream>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/x_input.h"

enum class BoxDrawer { sdl, zenity, xmessage };

// "Sdl", "Zenity", "XMessage": for test names.
std::string drawerName(BoxDrawer drawer);

// How GoogleTest prints a test's parameter.
inline void PrintTo(BoxDrawer drawer, std::ostream* out) {
    *out << drawerName(drawer);
}

class BoxScene {
public:
    explicit BoxScene(BoxDrawer drawer);
    BoxScene(const BoxScene&) = delete;
    BoxScene& operator=(const BoxScene&) = delete;

    // Empty when the scene is ready; otherwise what it lacks.
    const std::string& problem() const { return problem_; }
    const OwnDisplay& display() const { return *display_; }
    // The PATH to give the program.
    std::string path() const { return folder_ / "bin"; }

private:
    TempFolder folder_;
    std::string problem_;
    std::unique_ptr<OwnDisplay> display_;
};

#pragma once
// Real keyboard and mouse input for a program's window, given through the X
// server's test extension as a player's hands would give it, on a display of
// the test's own so that no other test's window can take it.
#include <string>

#include <X11/Xlib.h>

#include "tests/support/child_process.h"

// A virtual X display as large as the client's window, started for one
// test; the programs the test starts there get `name()` as their DISPLAY.
class OwnDisplay {
public:
    // With the X server's own font path, or with `fontPath` (Xvfb's -fp list)
    // when it is not empty, so that what the display offers does not hang on
    // the fonts this machine has installed.
    explicit OwnDisplay(const std::string& fontPath = "");
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

    bool ok() const { return !name_.empty(); }
    const std::string& name() const { return name_; }

private:
    ChildProcess server_;
    std::string name_;
};

// How many windows on the display carry the title (see XInput); -1 when the
// display cannot be opened.
int windowsTitled(const OwnDisplay& display, const std::string& title);

class XInput {
public:
    // Opens the display and waits (up to 20 s) for a top-level window with
    // the title (its _NET_WM_NAME, else its WM_NAME, in whatever text type
    // the program set it); ok() is false when either fails.
    XInput(const OwnDisplay& display, const std::string& windowTitle);
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    bool ok() const { return window_ != 0; }
    // A left click at (x, y) of the window.
    void click(int x, int y);
    // One step of the wheel towards the player at (x, y) of the window.
    void wheelDown(int x, int y);
    // Presses and releases the key of an X key symbol name ("Return", "Escape", "a").
    void key(const std::string& keysymName);
    // Types the text one key at a time (letters, digits and spaces).
    void type(const std::string& text);
    // Presses the key and leaves it held, or lets it go.
    void keyDown(const std::string& keysymName);
    void keyUp(const std::string& keysymName);
    // What the window shows now: RGB bytes, rows from the top; empty when the
    // window cannot be read.
    std::string pixels(int& width, int& height);

private:
    void moveTo(int x, int y);
    void pressAndRelease(unsigned button);
    void pause() const;

    Display* display_ = nullptr;
    Window window_ = 0;
};

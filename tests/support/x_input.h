#pragma once
// Real keyboard and mouse input for a program's window on the test X display
// (the XTEST extension), as a player's hands would give it.
#include <string>

#include <X11/Xlib.h>

class XInput {
public:
    // Opens the display of $DISPLAY and waits (up to 20 s) for a top-level
    // window with the title; ok() is false when either fails.
    explicit XInput(const std::string& windowTitle);
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    bool ok() const { return window_ != 0; }
    // A left click at (x, y) of the window.
    void click(int x, int y);
    // Presses and releases the key of an X key symbol name ("Return", "Escape", "a").
    void key(const std::string& keysymName);
    // Types the text one key at a time (letters, digits and spaces).
    void type(const std::string& text);

private:
    void moveTo(int x, int y);
    void pause() const;

    Display* display_ = nullptr;
    Window window_ = 0;
};

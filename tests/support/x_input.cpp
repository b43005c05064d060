#include "tests/support/x_input.h"

#include <chrono>
#include <thread>

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

Window findTitled(Display* display, Window under, const std::string& title) {
    char* name = nullptr;
    if (XFetchName(display, under, &name) && name) {
        const bool match = title == name;
        XFree(name);
        if (match) return under;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, under, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) found = findTitled(display, children[i], title);
    if (children) XFree(children);
    return found;
}

// Windows come and go while the tree is searched (a program sets its own up
// in steps); asking about one that is gone is no failure here.
int ignoreError(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

OwnDisplay::OwnDisplay()
    : server_("/usr/bin/Xvfb", {"-displayfd", "1", "-screen", "0", "1280x720x24", "-nolisten", "tcp"}) {
    // Xvfb writes the number of the display it took once it takes connections.
    if (eventually([this] { return server_.out().find('\n') != std::string::npos; }))
        name_ = ":" + server_.out().substr(0, server_.out().find('\n'));
}

XInput::XInput(const OwnDisplay& display, const std::string& windowTitle) {
    if (!display.ok()) return;
    display_ = XOpenDisplay(display.name().c_str());
    if (!display_) return;
    XSetErrorHandler(ignoreError);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!window_ && std::chrono::steady_clock::now() < deadline) {
        window_ = findTitled(display_, DefaultRootWindow(display_), windowTitle);
        if (!window_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

XInput::~XInput() {
    if (display_) XCloseDisplay(display_);
}

void XInput::pause() const {
    // Long enough for the client to draw a frame or two in between.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
}

void XInput::moveTo(int x, int y) {
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display_, DefaultScreen(display_), rootX, rootY, CurrentTime);
    XFlush(display_);
    pause();
}

void XInput::pressAndRelease(unsigned button) {
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    XFlush(display_);
    pause();
}

void XInput::click(int x, int y) {
    moveTo(x, y);
    pressAndRelease(1);
}

void XInput::wheelDown(int x, int y) {
    moveTo(x, y);
    pressAndRelease(5);
}

void XInput::keyDown(const std::string& keysymName) {
    const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysymName.c_str()));
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XFlush(display_);
}

void XInput::keyUp(const std::string& keysymName) {
    const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysymName.c_str()));
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XFlush(display_);
}

void XInput::key(const std::string& keysymName) {
    keyDown(keysymName);
    keyUp(keysymName);
    pause();
}

std::string XInput::pixels(int& width, int& height) {
    width = height = 0;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, window_, &attributes)) return {};
    XImage* image = XGetImage(display_, window_, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image) return {};
    std::string rgb;
    rgb.reserve(std::size_t(attributes.width) * attributes.height * 3);
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            rgb += static_cast<char>((pixel & image->red_mask) >> 16);
            rgb += static_cast<char>((pixel & image->green_mask) >> 8);
            rgb += static_cast<char>(pixel & image->blue_mask);
        }
    XDestroyImage(image);
    width = attributes.width;
    height = attributes.height;
    return rgb;
}

void XInput::type(const std::string& text) {
    for (char c : text) key(c == ' ' ? "space" : std::string(1, c));
}

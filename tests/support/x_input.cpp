#include "tests/support/x_input.h"

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

// The bytes of a text property of the window; nullopt when it has none.
// Titles here are plain ASCII, which reads the same in every text type
// (STRING, UTF8_STRING, COMPOUND_TEXT).
std::optional<std::string> textProperty(Display* display, Window window, const char* name) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False, AnyPropertyType,
                           &type, &format, &count, &remaining, &data) != Success)
        return std::nullopt;
    std::optional<std::string> text;
    if (type != None && format == 8 && data) text = std::string(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return text;
}

// The title a window manager would show: _NET_WM_NAME, else WM_NAME.
// SDL's own message box sets WM_NAME as UTF8_STRING, which XFetchName
// does not read.
std::optional<std::string> titleOf(Display* display, Window window) {
    if (auto title = textProperty(display, window, "_NET_WM_NAME")) return title;
    return textProperty(display, window, "WM_NAME");
}

// The windows under `under` (itself included) that carry the title, in
// stacking order from the bottom; the children of a match are not searched.
void collectTitled(Display* display, Window under, const std::string& title, std::vector<Window>& found) {
    if (titleOf(display, under) == title) {
        found.push_back(under);
        return;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, under, &root, &parent, &children, &count)) return;
    for (unsigned i = 0; i < count; ++i) collectTitled(display, children[i], title, found);
    if (children) XFree(children);
}

// Windows come and go while the tree is searched (a program sets its own up
// in steps); asking about one that is gone is no failure here.
int ignoreError(Display*, XErrorEvent*) {
    return 0;
}

// Without -noreset the server resets whenever its last client leaves,
// refusing the programs that connect meanwhile: a test that looks at the
// display now and then must not turn a program away.
std::vector<std::string> xvfbArguments(const std::string& fontPath) {
    std::vector<std::string> args{"-displayfd", "1", "-screen", "0", "1280x720x24", "-nolisten", "tcp", "-noreset"};
    if (!fontPath.empty()) args.insert(args.end(), {"-fp", fontPath});
    return args;
}

}  // namespace

OwnDisplay::OwnDisplay(const std::string& fontPath) : server_("/usr/bin/Xvfb", xvfbArguments(fontPath)) {
    // Xvfb writes the number of the display it took once it takes connections.
    if (eventually([this] { return server_.out().find('\n') != std::string::npos; }))
        name_ = ":" + server_.out().substr(0, server_.out().find('\n'));
}

int windowsTitled(const OwnDisplay& display, const std::string& title) {
    Display* connection = display.ok() ? XOpenDisplay(display.name().c_str()) : nullptr;
    if (!connection) return -1;
    XSetErrorHandler(ignoreError);
    std::vector<Window> found;
    collectTitled(connection, DefaultRootWindow(connection), title, found);
    XCloseDisplay(connection);
    return static_cast<int>(found.size());
}

XInput::XInput(const OwnDisplay& display, const std::string& windowTitle) {
    if (!display.ok()) return;
    display_ = XOpenDisplay(display.name().c_str());
    if (!display_) return;
    XSetErrorHandler(ignoreError);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!window_ && std::chrono::steady_clock::now() < deadline) {
        std::vector<Window> found;
        collectTitled(display_, DefaultRootWindow(display_), windowTitle, found);
        if (!found.empty()) window_ = found.front();
        else std::this_thread::sleep_for(std::chrono::milliseconds(50));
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

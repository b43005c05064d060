#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace platform {

namespace {

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

ErrorPresenter& presenter() {
    static ErrorPresenter current;
    return current;
}

}  // namespace

ErrorPresenter setErrorPresenter(ErrorPresenter replacement) {
    return std::exchange(presenter(), std::move(replacement));
}

void showErrorMessage(const std::string& caption, const std::string& text) {
    if (presenter()) return presenter()(caption, text);
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    if (isSet("DISPLAY") || isSet("WAYLAND_DISPLAY"))
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr);
}

}  // namespace platform

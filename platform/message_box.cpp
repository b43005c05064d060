#include "platform/message_box.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/argument_vector.h"
#include "platform/stoppable_box.h"

namespace platform {

namespace {

// The most of a message that the fallback box shows; all of it still goes to
// standard error. It is written into a pipe before the box's program
// starts: a pipe holds 64 KiB as a rule, but only a page once the user's
// pipes pass the system's soft limit, and then the box shows that page.
constexpr std::size_t kBoxTextLimit = 16 * 1024;

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

ErrorPresenter& presenter() {
    static ErrorPresenter current;
    return current;
}

// The box of X11's own message program (xmessage), for displays where SDL
// can show none (on X11 it draws its own box where the X server has a core
// font that the box can use, and runs zenity elsewhere). The text reaches it
// on its standard input, never as an argument, so that no text can read as
// one of its options. Returns when the box is closed, or at once when the
// program cannot be started. Started with fork(), not posix_spawn, so that
// a StoppableBox covers it.
void showWithXMessage(const std::string& caption, const std::string& text) {
    int textPipe[2];
    if (::pipe2(textPipe, O_CLOEXEC) != 0) return;
    const std::string shown = text.substr(0, kBoxTextLimit);
    // Nothing reads the pipe yet: a write that does not fit must not wait.
    const bool written = ::fcntl(textPipe[1], F_SETFL, O_NONBLOCK) == 0 &&
                         ::write(textPipe[1], shown.data(), shown.size()) > 0;
    ::close(textPipe[1]);
    pid_t child = -1;
    if (written) {
        ArgumentVector argv("xmessage", {"-title", caption, "-center", "-buttons", "OK:0", "-default", "OK",
                                         "-file", "-"});
        child = ::fork();
        if (child == 0) {
            // Nothing between the fork and the exec may take a lock or
            // allocate: the program may have threads. Its complaints about
            // fonts are no news to the player.
            const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            if (::dup2(textPipe[0], STDIN_FILENO) < 0 || nowhere < 0 || ::dup2(nowhere, STDOUT_FILENO) < 0 ||
                ::dup2(nowhere, STDERR_FILENO) < 0)
                ::_exit(127);
            ::execvp("xmessage", argv.data());
            ::_exit(127);
        }
    }
    ::close(textPipe[0]);
    if (child < 0) return;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

ErrorPresenter setErrorPresenter(ErrorPresenter replacement) {
    return std::exchange(presenter(), std::move(replacement));
}

void showErrorMessage(const std::string& caption, const std::string& text) {
    if (presenter()) return presenter()(caption, text);
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")) return;
    // A stop signal while the box shows ends the program without flushing
    // what it has written: flushed now, nothing of it is lost.
    std::fflush(stdout);
    const StoppableBox stoppable;
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr) == 0) return;
    showWithXMessage(caption, text);
}

}  // namespace platform

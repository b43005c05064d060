#include "platform/stoppable_box.h"

#include <atomic>
#include <iterator>
#include <type_traits>

#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The program's process id while a box shows, else 0; read by the fork
// handler in the new child.
std::atomic<pid_t> g_boxOwner{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);

// Runs in every child that fork() makes (not in those of posix_spawn).
void endWithTheBoxOwner() {
    const pid_t owner = g_boxOwner.load();
    if (owner == 0) return;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The program may have ended before the line above took hold.
    if (::getppid() != owner) ::_exit(1);
}

bool ignored(const struct sigaction& action) {
    return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN;
}

}  // namespace

StoppableBox::StoppableBox() {
    // A fork handler cannot be taken back: it is added once, and does
    // nothing while no box shows.
    static const bool forkHandlerAdded = ::pthread_atfork(nullptr, nullptr, endWithTheBoxOwner) == 0;
    (void)forkHandlerAdded;
    g_boxOwner = ::getpid();
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    static_assert(std::extent_v<decltype(saved_)> == std::size(kStopSignals));
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
        sigaction(kStopSignals[i], nullptr, &saved_[i]);
        if (!ignored(saved_[i])) sigaction(kStopSignals[i], &byDefault, nullptr);
    }
}

StoppableBox::~StoppableBox() {
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) sigaction(kStopSignals[i], &saved_[i], nullptr);
    g_boxOwner = 0;
}

}  // namespace platform

#pragma once
// Keeps a program that shows a modal error box stoppable. A box blocks the
// thread that shows it in a child process: SDL's own box is drawn by a
// forked copy of the program, and zenity or xmessage run as programs of
// their own. Meanwhile nothing reads SDL's quit events, into which SDL turns
// SIGTERM and SIGINT.
#include <csignal>

namespace platform {

// While one lives (around the showing of a box): SIGTERM, SIGINT and SIGHUP
// take their default action, ending the program with that signal, except
// where the program was started with the signal ignored (as a shell starts
// a background job, or nohup); and every process forked in that time is
// killed when the program ends, however it ends, so that no box or forked
// copy of the program (holding its window's X connection) outlives it.
// Processes started with posix_spawn are not covered: it runs no fork
// handlers.
class StoppableBox {
public:
    StoppableBox();
    // Gives the signals their former handling back.
    ~StoppableBox();
    StoppableBox(const StoppableBox&) = delete;
    StoppableBox& operator=(const StoppableBox&) = delete;

private:
    struct sigaction saved_[3];  // of SIGTERM, SIGINT and SIGHUP
};

}  // namespace platform

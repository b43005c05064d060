#pragma once
// Where the client's downloads start: each on a thread of its own, behind a
// future that waits for the thread when it is destroyed. A thread that cannot
// start (the process or the machine has none left) is no fault of the
// session: that download is simply over at once, failed.
#include <future>
#include <utility>

namespace downloads {

// Throws as std::async does when no thread can be had, while thread starts
// are made to fail (failThreadStarts); nothing otherwise.
void checkThreadStart();

// Starts task() on a thread of its own (std::async with the asynchronous
// policy). When the thread cannot start, the future is ready at once and
// holds `failed`, the result its owner counts as a failed download.
template <typename Result, typename Task>
std::future<Result> start(Task task, Result failed = Result{}) {
    try {
        checkThreadStart();
        return std::async(std::launch::async, std::move(task));
    } catch (...) {
        // std::async reports a thread it could not start (std::system_error)
        // or the memory it could not have; the task has not run.
        std::promise<Result> over;
        over.set_value(std::move(failed));
        return over.get_future();
    }
}

// For tests: while set, every thread start fails as it does when the process
// has no threads left. Main thread only.
void failThreadStarts(bool fail);

}  // namespace downloads

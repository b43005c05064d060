#pragma once
// A named pipe planted where the client expects a file, for the tests that a
// reader never waits on one: a read that did wait is let go (the pipe is
// opened for writing and closed) so that a failing test still ends.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>

class NamedPipe {
public:
    explicit NamedPipe(std::string path) : path_(std::move(path)) { made_ = ::mkfifo(path_.c_str(), 0600) == 0; }
    ~NamedPipe() {
        std::error_code ignored;
        if (std::filesystem::is_fifo(path_, ignored)) std::filesystem::remove(path_, ignored);
    }
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;

    bool made() const { return made_; }

    // Runs read() on a thread of its own: true when it returned within 5 s.
    // Otherwise the reader waiting on the pipe is let go and false returned.
    template <typename Read>
    bool readsWithoutWaiting(Read read) const {
        std::future<void> done = std::async(std::launch::async, read);
        if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return true;
        const int writer = ::open(path_.c_str(), O_WRONLY);
        if (writer >= 0) ::close(writer);
        return false;
    }

private:
    std::string path_;
    bool made_ = false;
};

#pragma once
// Running the built programs as a player or a test harness would: in a child
// process with its own environment, standard output and error captured,
// waited for with a time limit.
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

// A temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Changes to this process's environment for the child: a value sets the
// variable, nullopt removes it.
using Environment = std::map<std::string, std::optional<std::string>>;

class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& args, const Environment& changes = {});
    // Kills a child that is still running.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Waits for the child to end; false when it is still running after limit.
    bool wait(std::chrono::milliseconds limit);
    bool running();
    void signal(int number);

    // After the child has ended: its exit code (-1 when a signal ended it) and
    // the signal (0 when it exited).
    int exitCode() const { return exitCode_; }
    int termSignal() const { return termSignal_; }
    // After the child has ended: the most memory it held at once (resident
    // set), in KiB.
    long peakMemoryKb() const { return peakMemoryKb_; }
    // While it runs: its resident memory now, in KiB (0 when it has ended).
    long residentMemoryKb() const;
    // What it has written so far.
    std::string out() const;
    std::string err() const;

private:
    TempFolder streams_;
    pid_t pid_ = -1;
    int exitCode_ = -1;
    int termSignal_ = 0;
    long peakMemoryKb_ = 0;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);

// Waits for condition to hold, up to `limit` (a generous bound, so that a
// busy machine is not taken for a fault); true when it did.
bool eventually(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(30));

// A UDP port on loopback that nothing listens on at the moment.
int freeUdpPort();

// The program's full path as PATH finds it; the name itself when it is not there.
std::string programOnPath(const std::string& name);

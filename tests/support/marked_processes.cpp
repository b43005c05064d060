/*
 * Scans /proc afresh on each call and compares whole environment entries, so a process matches
 * only on the exact "NAME=value" text. Waiting, reporting and killing are all built on that scan,
 * and a process may end while it is being examined.
 */
#include "tests/support/marked_processes.h"

#include <csignal>
#include <filesystem>
#include <fstream>

#include "tests/support/child_process.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> nulSeparated(const fs::path& file) {
    // A file that cannot be opened gives an empty list, so a process whose environment is
    // unreadable counts as unmarked.
    std::ifstream stream(file, std::ios::binary);
    std::vector<std::string> items;
    for (std::string item; std::getline(stream, item, '\0');) items.push_back(item);
    return items;
}

}  // namespace

std::vector<MarkedProcess> processesMarkedBy(const std::string& entry) {
    std::vector<MarkedProcess> found;
    for (const auto& process : fs::directory_iterator("/proc")) {
        const std::string name = process.path().filename();
        // Only the all-digit folders in /proc are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        bool marked = false;
        for (const std::string& variable : nulSeparated(process.path() / "environ")) marked = marked || variable == entry;
        if (!marked) continue;
        std::string state;
        std::ifstream stat(process.path() / "stat");
        std::getline(stat, state);
        // An empty line means the process has gone since the listing.
        if (state.empty() || state.find(") Z ") != std::string::npos) continue;
        std::error_code error;
        // With the error code, an unreadable link gives an empty program name instead of an
        // exception.
        found.push_back({std::stoi(name), fs::read_symlink(process.path() / "exe", error).filename(),
                         nulSeparated(process.path() / "cmdline")});
    }
    return found;
}

void killMarkedProcesses(const std::string& entry) {
    for (const MarkedProcess& process : processesMarkedBy(entry)) ::kill(process.pid, SIGKILL);
}

std::string leftBehind(const std::string& entry) {
    eventually([&] { return processesMarkedBy(entry).empty(); });
    std::string programs;
    for (const MarkedProcess& process : processesMarkedBy(entry))
        programs += (programs.empty() ? "" : " ") + process.program;
    killMarkedProcesses(entry);
    return programs;
}

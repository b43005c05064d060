#include "tests/launcher/launcher_sandbox.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

LauncherSandbox::LauncherSandbox() {
    for (const char* folder : {"appdata", "home", "data", "config", "tmp", "apps/Zandrel/Launcher"})
        fs::create_directories(root() + "/" + folder);
    setenv("LOCALAPPDATA", (root() + "/appdata").c_str(), 1);
    setenv("HOME", (root() + "/home").c_str(), 1);
    setenv("XDG_DATA_HOME", (root() + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root() + "/config").c_str(), 1);
    setenv("TMPDIR", tempFolder().c_str(), 1);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "ZANDREL_NO_UPDATE"}) unsetenv(name);
}

LauncherSandbox::~LauncherSandbox() = default;

void LauncherSandbox::installLauncher(const std::string& builtLauncher) const {
    copyExecutable(builtLauncher, launcherPath());
}

void LauncherSandbox::installClient() const {
    copyExecutable(ZAN_ARGV_RECORDER, installFolder() + "zanplayer");
}

std::string LauncherSandbox::installBrowserOpener() const {
    const std::string bin = root() + "/bin";
    fs::create_directories(bin);
    copyExecutable(ZAN_ARGV_RECORDER, bin + "/xdg-open");
    const char* path = std::getenv("PATH");
    // Put first, the recorder is found before a real xdg-open; without a PATH the usual system
    // folders follow it.
    setenv("PATH", (bin + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
    return bin + "/xdg-open";
}

std::vector<std::string> LauncherSandbox::logLines() const {
    std::vector<std::string> lines;
    std::ifstream file(logPath());
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

ProgramResult runProgram(const std::string& path, const std::vector<std::string>& args) {
    ChildProcess child(path, args);
    child.wait(std::chrono::minutes(2));
    return {child.exitCode(), child.out(), child.err()};
}

void copyExecutable(const std::string& from, const std::string& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, fs::perms::owner_all);
}

std::optional<std::vector<std::string>> recordOf(const std::string& program) {
    const std::string path = program + ".record";
    if (!fs::exists(path)) return std::nullopt;
    std::vector<std::string> entries;
    // Entries are split at zero bytes, so an argument may hold spaces or newlines.
    std::istringstream record(readFile(path));
    for (std::string entry; std::getline(record, entry, '\0');) entries.push_back(entry);
    return entries;
}

std::optional<std::vector<std::string>> awaitRecordOf(const std::string& program) {
    // The result of the wait is not needed: after a timeout the second look finds no file and
    // gives nullopt.
    eventually([&] { return recordOf(program).has_value(); });
    return recordOf(program);
}

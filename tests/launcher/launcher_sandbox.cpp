#include "tests/launcher/launcher_sandbox.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace fs = std::filesystem;

LauncherSandbox::LauncherSandbox() {
    std::string pattern = (fs::temp_directory_path() / "launcher-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    for (const char* folder : {"appdata", "home", "data", "config", "tmp", "apps/Zandrel/Launcher"})
        fs::create_directories(root_ + "/" + folder);
    setenv("LOCALAPPDATA", (root_ + "/appdata").c_str(), 1);
    setenv("HOME", (root_ + "/home").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    setenv("TMPDIR", tempFolder().c_str(), 1);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "ZANDREL_NO_UPDATE"}) unsetenv(name);
}

LauncherSandbox::~LauncherSandbox() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

void LauncherSandbox::installLauncher(const std::string& builtLauncher) const {
    copyExecutable(builtLauncher, launcherPath());
}

void LauncherSandbox::installClient() const {
    copyExecutable(ZAN_ARGV_RECORDER, installFolder() + "zanplayer");
}

std::string LauncherSandbox::installBrowserOpener() const {
    const std::string bin = root_ + "/bin";
    fs::create_directories(bin);
    copyExecutable(ZAN_ARGV_RECORDER, bin + "/xdg-open");
    const char* path = std::getenv("PATH");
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
    const std::string outPath = fs::temp_directory_path() / ("launcher-run-" + std::to_string(getpid()) + ".out");
    const std::string errPath = outPath + ".err";
    std::vector<std::string> strings{path};
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& text : strings) argv.push_back(text.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    const int error = posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw std::runtime_error("cannot start " + path);
    int status = 0;
    waitpid(child, &status, 0);

    ProgramResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    fs::remove(outPath);
    fs::remove(errPath);
    return result;
}

void copyExecutable(const std::string& from, const std::string& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, fs::perms::owner_all);
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

std::optional<std::vector<std::string>> recordOf(const std::string& program) {
    const std::string path = program + ".record";
    if (!fs::exists(path)) return std::nullopt;
    std::vector<std::string> entries;
    std::istringstream record(readFile(path));
    for (std::string entry; std::getline(record, entry, '\0');) entries.push_back(entry);
    return entries;
}

bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::optional<std::vector<std::string>> awaitRecordOf(const std::string& program) {
    eventually([&] { return recordOf(program).has_value(); });
    return recordOf(program);
}

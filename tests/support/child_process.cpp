/*
 * Starts a program with posix_spawn, sends its output to files in a temporary folder and collects
 * its end by polling. The constructor merges the environment changes and spawns; running() then
 * reaps the child and stores its exit code, signal and peak memory, so those results stay at their
 * defaults until running() or wait() has seen the end. The free functions cover what such tests
 * need around a child: files, a polling wait, a free port and a PATH search.
 */
#include "tests/support/child_process.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    // mkdtemp replaces the six X characters in place, so the pattern must be a writable string.
    std::string pattern = (fs::temp_directory_path() / "zan-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // The error_code form reports failure without throwing a filesystem error, which must not
    // escape a destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const Environment& changes) {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : changes) {
        if (value) variables[name] = *value;
        else variables.erase(name);
    }
    std::vector<std::string> envText;
    for (const auto& [name, value] : variables) envText.push_back(name + "=" + value);
    // Pointers are taken only after envText is complete, since a growing vector moves its strings.
    // The same holds for argText below.
    std::vector<char*> envp;
    for (std::string& text : envText) envp.push_back(text.data());
    envp.push_back(nullptr);

    std::vector<std::string> argText{program};
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& text : argText) argv.push_back(text.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (streams_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (streams_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_spawn returns the error number itself and does not search PATH, so program has to be a
    // path.
    const int error = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw std::runtime_error("cannot start " + program);
}

ChildProcess::~ChildProcess() {
    if (running()) {
        signal(SIGKILL);
        // Waiting after the kill reaps the child, which would otherwise remain as a zombie.
        wait(std::chrono::seconds(10));
    }
}

bool ChildProcess::running() {
    if (pid_ < 0) return false;
    int status = 0;
    rusage usage{};
    // WNOHANG makes wait4 return 0 at once while the child is alive.
    if (wait4(pid_, &status, WNOHANG, &usage) != pid_) return true;
    // A reaped pid can be reused by the system, so it is forgotten here; later calls return false
    // and signal() does nothing.
    pid_ = -1;
    peakMemoryKb_ = usage.ru_maxrss;
    if (WIFEXITED(status)) exitCode_ = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) termSignal_ = WTERMSIG(status);
    return false;
}

bool ChildProcess::wait(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void ChildProcess::signal(int number) {
    // The guard matters because kill with -1 would signal every process this one may reach.
    if (pid_ > 0) ::kill(pid_, number);
}

std::string ChildProcess::out() const {
    return readFile(streams_ / "out");
}

std::string ChildProcess::err() const {
    return readFile(streams_ / "err");
}

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

bool eventually(const std::function<bool()>& condition, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

int freeUdpPort() {
    const int probe = socket(AF_INET, SOCK_DGRAM, 0);
    if (probe < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 in the zeroed address lets the kernel choose, and getsockname tells which port it
    // chose. The probe is closed before returning, so another process may take the port before the
    // caller does.
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(probe);
    return port;
}

std::string programOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        // An empty PATH entry stands for the current folder.
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return name;
}

long ChildProcess::residentMemoryKb() const {
    if (pid_ <= 0) return 0;
    const std::string status = readFile("/proc/" + std::to_string(pid_) + "/status");
    const std::size_t at = status.find("VmRSS:");
    // Skips the six characters of "VmRSS:"; atol passes the blanks and stops at the unit. A zombie
    // has no such line and gives 0.
    return at == std::string::npos ? 0 : std::atol(status.c_str() + at + 6);
}

#include "platform/installer_run.h"

#include "platform/argument_vector.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

namespace {

pid_t waitFor(pid_t child, int* status) {
    pid_t result;
    do {
        result = ::waitpid(child, status, 0);
    } while (result < 0 && errno == EINTR);
    return result;
}

// Runs in the helper process, so it uses only async-signal-safe calls: the
// caller may have other threads. Never returns.
[[noreturn]] void runHelper(char** installerArgv, const char* installerFolder, char** restartArgv) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        if (null > STDERR_FILENO) ::close(null);
    }
    const pid_t installer = ::fork();
    if (installer == 0) {
        if (::chdir(installerFolder) == 0) ::execv(installerArgv[0], installerArgv);
        ::_exit(127);
    }
    if (installer > 0) waitFor(installer, nullptr);
    ::execv(restartArgv[0], restartArgv);
    ::_exit(127);
}

}  // namespace

bool runInstallerThenRestart(const std::string& installerPath, const std::string& restartPath,
                             const std::vector<std::string>& restartArgs) {
    ArgumentVector installerArgv(installerPath, {});
    ArgumentVector restartArgv(restartPath, restartArgs);
    const std::string installerFolder = installerPath.substr(0, installerPath.find_last_of('/') + 1);

    // The first child starts a new session, forks the helper and ends at once,
    // so the helper belongs to no one that waits for it and has no terminal.
    const pid_t first = ::fork();
    if (first < 0) return false;
    if (first == 0) {
        ::setsid();
        const pid_t helper = ::fork();
        if (helper == 0) runHelper(installerArgv.data(), installerFolder.c_str(), restartArgv.data());
        ::_exit(helper > 0 ? 0 : 1);
    }
    int status = 0;
    return waitFor(first, &status) == first && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platform

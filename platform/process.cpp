/*
 * Starts other programs with posix_spawn and hands back its error number. Both public functions go
 * through one helper, which builds the argument vector, prepares the file actions and attributes,
 * spawns, and then releases both objects whether or not the spawn worked.
 */
#include "platform/process.h"

#include "platform/argument_vector.h"

#include <spawn.h>

extern char** environ;

namespace platform {

namespace {

// Starts `program` (searched in PATH when `searchPath` is set) detached.
int spawnInOwnSession(const std::string& program, bool searchPath, const std::vector<std::string>& args,
                      const std::string& cwd) {
    ArgumentVector argv(program, args);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (int error = posix_spawn_file_actions_init(&actions)) return error;
    if (int error = posix_spawnattr_init(&attributes)) {
        // The file actions are already initialised here, so this early exit has to release them
        // itself.
        posix_spawn_file_actions_destroy(&actions);
        return error;
    }
    int error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    // The folder change is carried out in the child, so the caller's own working folder stays as
    // it is.
    if (!error && !cwd.empty()) error = posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    if (!error) {
        pid_t child = 0;
        error = searchPath ? posix_spawnp(&child, program.c_str(), &actions, &attributes, argv.data(), environ)
                           : posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

}  // namespace

int spawnDetached(const std::string& path, const std::vector<std::string>& args, const std::string& cwd) {
    return spawnInOwnSession(path, false, args, cwd);
}

void openInBrowser(const std::string& address) {
    spawnInOwnSession("xdg-open", true, {address}, "");
}

}  // namespace platform

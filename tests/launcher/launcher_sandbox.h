#pragma once
// A throw-away world for one launcher test: a temporary folder that holds the
// per-user folders (LOCALAPPDATA, HOME, XDG_DATA_HOME, XDG_CONFIG_HOME, TMPDIR
// all point into it), an installed launcher folder ".../Zandrel/Launcher/"
// and stand-in programs; no display and no update switch in the environment.
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

struct ProgramResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class LauncherSandbox {
public:
    LauncherSandbox();
    ~LauncherSandbox();
    LauncherSandbox(const LauncherSandbox&) = delete;
    LauncherSandbox& operator=(const LauncherSandbox&) = delete;

    const std::string& root() const { return folder_.path(); }
    // The installed launcher's folder, with a trailing '/'.
    std::string installFolder() const { return root() + "/apps/Zandrel/Launcher/"; }
    std::string launcherPath() const { return installFolder() + "zanlauncher"; }
    std::string logPath() const { return root() + "/appdata/Zandrel/launcher.log"; }
    std::string tempFolder() const { return root() + "/tmp"; }

    // Copies a built launcher into the install folder as "zanlauncher".
    void installLauncher(const std::string& builtLauncher) const;
    // Places the argument recorder as the client "zanplayer" beside the launcher.
    void installClient() const;
    // Places the argument recorder as "xdg-open" in a folder put first on PATH.
    std::string installBrowserOpener() const;

    // The launcher log's lines (none when there is no log).
    std::vector<std::string> logLines() const;

private:
    TempFolder folder_;
};

// Runs the program with the arguments and this process's environment and
// waits for it; standard output and error are captured.
ProgramResult runProgram(const std::string& path, const std::vector<std::string>& args);

void copyExecutable(const std::string& from, const std::string& to);

// What the argument recorder placed at `program` wrote: its working folder
// first, then its arguments; nothing when it has not run.
std::optional<std::vector<std::string>> recordOf(const std::string& program);
// The same, waiting up to ten seconds for a program started in the background.
std::optional<std::vector<std::string>> awaitRecordOf(const std::string& program);

#pragma once
// Running a downloaded installer and starting the updated program afterwards.
#include <string>
#include <vector>

namespace platform {

// Starts, detached from the caller, a helper that runs the installer at
// `installerPath` (no arguments, working folder the installer's folder,
// standard streams on /dev/null), waits for it to end, whatever its result,
// and then starts `restartPath` with `restartArgs`. Nothing goes through a
// shell and the caller does not wait. True when the helper was started.
bool runInstallerThenRestart(const std::string& installerPath, const std::string& restartPath,
                             const std::vector<std::string>& restartArgs);

}  // namespace platform

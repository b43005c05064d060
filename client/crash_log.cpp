/*
 * Appends crash messages to a per-user log file, doing nothing when that file has no path.
 */
#include "client/crash_log.h"

#include <fstream>

#include "platform/folders.h"
#include "platform/local_app_data.h"

std::string crashLogPath() {
    const std::string folder = platform::zandrelFolder();
    return folder.empty() ? "" : folder + "/player-crash.log";
}

void writeCrashLog(const std::string& message) {
    const std::string path = crashLogPath();
    if (path.empty()) return;
    // Opening the stream creates a missing file, but not a missing folder.
    platform::makeFolders(platform::zandrelFolder());
    std::ofstream log(path, std::ios::app);
    log << message << "\n";
}

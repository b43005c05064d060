#pragma once
// The crash log "player-crash.log" in the folder "Zandrel" of the per-user
// application data folder: one line per crash, appended, never rewritten.
#include <string>

// The file, in platform::zandrelFolder(); empty when there is no application
// data folder.
std::string crashLogPath();

// Appends message and a line end to the crash log. Failures are silent.
void writeCrashLog(const std::string& message);

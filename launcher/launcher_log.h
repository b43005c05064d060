#pragma once
// The launcher log: "launcher.log" in the launcher's data folder, plain lines
// appended, no time stamp and no level.
#include <string>

// Appends one line; a log that cannot be written loses the line silently.
void launcherLog(const std::string& line);

#pragma once
// The per-user data folder that holds the logs and the update-attempt file.
#include <string>

namespace platform {

// LOCALAPPDATA when it is set and not empty; otherwise XDG_DATA_HOME, else
// HOME + "/.local/share"; empty when none of them gives a folder.
std::string localAppData();

}  // namespace platform

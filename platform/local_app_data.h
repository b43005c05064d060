#pragma once
// The per-user folders: the one that holds the logs and the update-attempt
// files, and the desktop's data and configuration folders.
#include <string>

namespace platform {

// $<variable> when set and not empty, else $HOME/<homeRelative>; empty
// without either. XDG_DATA_HOME with ".local/share" gives the per-user data
// folder, XDG_CONFIG_HOME with ".config" the configuration folder.
std::string userFolder(const char* variable, const char* homeRelative);

// LOCALAPPDATA when it is set and not empty; otherwise the per-user data
// folder; empty when none of them gives a folder.
std::string localAppData();

// "Zandrel" in the local application data folder: the folder of the
// launcher's log and update-attempt files and of the player's crash log.
// Not created here; empty when there is no local application data folder.
std::string zandrelFolder();

}  // namespace platform

#pragma once
// The launcher's own folder of per-user data: "Zandrel" under the local
// application data folder. It holds the launcher log and the update-attempt files.
#include <string>

// The folder's path (not created here); empty when there is no local
// application data folder.
std::string launcherDataFolder();

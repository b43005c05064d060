#pragma once
// Creating private folders.
#include <string>

namespace platform {

// Creates the folder and any missing parents, each with mode 0700. True when
// the folder exists afterwards (an existing folder is no failure); on failure
// errno tells why (ENOTDIR when something other than a folder is in the way).
bool makeFolders(const std::string& path);

}  // namespace platform

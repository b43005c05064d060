#pragma once
// Starting other programs: always with an argument vector, never through a
// shell, and never waiting for them.
#include <string>
#include <vector>

namespace platform {

// Starts the program at the absolute `path` with `args` (argv[0] is `path`) in
// the working folder `cwd` (unchanged when empty), in a session of its own.
// Returns 0 when it was started, otherwise the errno value.
int spawnDetached(const std::string& path, const std::vector<std::string>& args, const std::string& cwd);

// Opens a web address in the user's browser (xdg-open); the result is not checked.
void openInBrowser(const std::string& address);

}  // namespace platform

#pragma once
// The launcher's whole run: registration of the URL scheme, the update check,
// the web site without arguments, or a play link checked and handed to the client.
#include <string>
#include <vector>

// Runs the launcher with its command-line arguments (without the program
// name) and returns the exit code, 0 or 1.
int launcherMain(const std::vector<std::string>& args);

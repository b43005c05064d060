/*
 * Opens, appends to and closes the log for each line, so no file handle is held between calls.
 */
#include "launcher/launcher_log.h"

#include "platform/folders.h"
#include "platform/local_app_data.h"

#include <cstdio>

void launcherLog(const std::string& line) {
    const std::string folder = platform::zandrelFolder();
    if (folder.empty()) return;
    platform::makeFolders(folder);
    std::FILE* file = std::fopen((folder + "/launcher.log").c_str(), "a");
    if (!file) return;
    std::fprintf(file, "%s\n", line.c_str());
    std::fflush(file);
    std::fclose(file);
}

/*
 * Appends a fixed folder name to the per-user base path.
 */
#include "launcher/data_folder.h"

#include "platform/local_app_data.h"

std::string launcherDataFolder() {
    const std::string base = platform::localAppData();
    return base.empty() ? "" : base + "/Zandrel";
}

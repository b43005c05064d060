/*
 * Picks per-user folders from environment variables, treating an empty variable as unset;
 * zandrelFolder builds on localAppData, which falls back to userFolder.
 */
#include "platform/local_app_data.h"

#include <cstdlib>

namespace platform {

std::string userFolder(const char* variable, const char* homeRelative) {
    if (const char* value = std::getenv(variable); value && *value) return value;
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/" + homeRelative;
    return "";
}

std::string localAppData() {
    if (const char* value = std::getenv("LOCALAPPDATA"); value && *value) return value;
    return userFolder("XDG_DATA_HOME", ".local/share");
}

std::string zandrelFolder() {
    const std::string base = localAppData();
    // An empty base must stay empty, or the result would be "/Zandrel" at the root.
    return base.empty() ? "" : base + "/Zandrel";
}

}  // namespace platform

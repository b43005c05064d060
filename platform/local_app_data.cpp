#include "platform/local_app_data.h"

#include <cstdlib>

namespace platform {

namespace {

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::string localAppData() {
    if (std::string value = environmentValue("LOCALAPPDATA"); !value.empty()) return value;
    if (std::string value = environmentValue("XDG_DATA_HOME"); !value.empty()) return value;
    if (std::string home = environmentValue("HOME"); !home.empty()) return home + "/.local/share";
    return "";
}

}  // namespace platform

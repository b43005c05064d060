#include "platform/folders.h"

#include <cerrno>
#include <sys/stat.h>

namespace platform {

bool makeFolders(const std::string& path) {
    if (path.empty()) return false;
    // Each prefix that ends just before a '/' is a parent; the path itself last.
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string prefix = path.substr(0, end);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (end == std::string::npos) break;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    if (S_ISDIR(info.st_mode)) return true;
    errno = ENOTDIR;
    return false;
}

}  // namespace platform

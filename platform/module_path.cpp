#include "platform/module_path.h"

#include <climits>
#include <unistd.h>

namespace platform {

std::string modulePath() {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // A result that fills the buffer may have been cut short.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return "";
    return std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace platform

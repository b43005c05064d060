/*
 * Makes a temporary folder with an unpredictable name and writes executable files that appear
 * complete or not at all once the call returns.
 */
#include "platform/private_temp.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::string makePrivateTempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zandrel-XXXXXX";
    // mkdtemp replaces the six X characters in place, so pattern then holds the real path.
    if (!::mkdtemp(pattern.data())) return "";
    return pattern;
}

bool createExecutableFile(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd < 0) return false;
    // The creation mode is narrowed by the umask; the file must stay executable.
    bool ok = ::fchmod(fd, 0700) == 0;
    while (ok && !bytes.empty()) {
        // A write may take only part: of 100 bytes with 60 written, the next pass sends the
        // remaining 40.
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) ok = false;
        else bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::close(fd) != 0) ok = false;
    // Reached only for a file created here; one that already existed made the open fail and is
    // left alone.
    if (!ok) ::unlink(path.c_str());
    return ok;
}

}  // namespace platform

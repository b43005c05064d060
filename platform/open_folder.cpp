/*
 * Holds one folder open by descriptor and does its listing and removing relative to that
 * descriptor. The path is used only in the constructor, so renaming or replacing the folder later
 * does not redirect files() or remove(). A failed open leaves the descriptor negative, which both
 * methods check first.
 */
#include "platform/open_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace platform {

OpenFolder::OpenFolder(const std::string& path) {
    std::string folder = path;
    // With its trailing separator the path would name what a link points to.
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

OpenFolder::~OpenFolder() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<std::vector<FolderFile>> OpenFolder::files(bool (*keep)(std::string_view name)) const {
    if (fd_ < 0) return std::nullopt;
    // A descriptor of its own for the read, so that reads on several threads
    // do not share one position in the folder.
    const int readFd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (readFd < 0) return std::nullopt;
    struct CloseDir {
        void operator()(DIR* dir) const { ::closedir(dir); }
    };
    // On success the DIR owns readFd and closedir closes it; on failure the descriptor is still
    // ours to close.
    const std::unique_ptr<DIR, CloseDir> dir(::fdopendir(readFd));
    if (!dir) {
        ::close(readFd);
        return std::nullopt;
    }
    std::vector<FolderFile> files;
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is cleared on each pass because a failed fstatat may have set it.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) break;
        if (!keep(entry->d_name)) continue;
        struct stat status {};
        if (::fstatat(fd_, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) continue;
        const auto written =
            std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec);
        files.push_back({entry->d_name, static_cast<std::uintmax_t>(status.st_size),
                         std::chrono::system_clock::time_point(
                             std::chrono::duration_cast<std::chrono::system_clock::duration>(written))});
    }
    if (errno != 0) return std::nullopt;
    return files;
}

bool OpenFolder::remove(const std::string& name) const {
    // A file that is already missing counts as removed.
    return fd_ >= 0 && (::unlinkat(fd_, name.c_str(), 0) == 0 || errno == ENOENT);
}

}  // namespace platform

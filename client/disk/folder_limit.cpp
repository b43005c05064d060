#include "client/disk/folder_limit.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "client/disk/disk_files.h"

namespace diskcache {

namespace {

namespace fs = std::filesystem;

// The size of the regular file at path, or 0.
std::uintmax_t regularFileSize(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(path, error))) return 0;
    const std::uintmax_t size = fs::file_size(path, error);
    return error ? 0 : size;
}

struct FileEntry {
    fs::file_time_type written;
    std::uintmax_t size;
    fs::path path;
};

}  // namespace

std::uintmax_t trimFolder(const std::string& folder, std::uintmax_t maxBytes) {
    std::vector<FileEntry> files;
    std::uintmax_t total = 0;
    try {
        std::error_code error;
        fs::directory_iterator it(utf8Path(folder), fs::directory_options::skip_permission_denied, error);
        for (; !error && it != fs::directory_iterator(); it.increment(error)) {
            std::error_code entryError;
            if (!it->is_regular_file(entryError) || it->is_symlink(entryError)) continue;
            const std::uintmax_t size = it->file_size(entryError);
            const fs::file_time_type written = it->last_write_time(entryError);
            if (entryError) continue;
            files.push_back({written, size, it->path()});
            total += size;
        }
    } catch (...) {
        // A folder whose name cannot be a path, or no memory for its list:
        // what was listed so far is trimmed.
    }
    if (total <= maxBytes) return total;
    std::sort(files.begin(), files.end(),
              [](const FileEntry& a, const FileEntry& b) { return a.written < b.written; });
    for (const FileEntry& file : files) {
        if (total <= maxBytes) break;
        std::error_code error;
        if (fs::remove(file.path, error)) total -= file.size;
    }
    return total;
}

FolderLimit::FolderLimit(std::string folder, std::uintmax_t maxBytes)
    : folder_(std::move(folder)), maxBytes_(maxBytes), bytes_(trimFolder(folder_, maxBytes_)) {}

void FolderLimit::write(const std::string& path, const std::string& data) {
    std::uintmax_t before = 0;
    try {
        before = regularFileSize(utf8Path(path));
    } catch (...) {
        return;  // not a path: diskcache::write would write nothing either
    }
    diskcache::write(path, data);
    const std::uintmax_t after = regularFileSize(utf8Path(path));
    if (after >= before) bytes_ += after - before;
    else bytes_ -= std::min<std::uintmax_t>(bytes_, before - after);
    if (bytes_ <= maxBytes_ || trimming_.test_and_set()) return;
    bytes_ = trimFolder(folder_, maxBytes_ / 4 * 3);
    trimming_.clear();
}

}  // namespace diskcache

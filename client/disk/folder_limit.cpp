#include "client/disk/folder_limit.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "client/disk/disk_files.h"
#include "platform/open_folder.h"

namespace diskcache {

namespace {

// Removes the files written longest ago until the others hold at most
// maxBytes. A file another writer removed first counts as removed, so that
// two writers trimming at once do not take out twice what is needed.
void trim(const platform::OpenFolder& folder, std::vector<platform::FolderFile>& files,
          std::uintmax_t bytes, std::uintmax_t maxBytes) {
    if (bytes <= maxBytes) return;
    std::sort(files.begin(), files.end(),
              [](const platform::FolderFile& a, const platform::FolderFile& b) { return a.written < b.written; });
    for (const platform::FolderFile& file : files) {
        if (bytes <= maxBytes) break;
        if (folder.remove(file.name)) bytes -= file.size;
    }
}

std::uintmax_t bytesOf(const std::vector<platform::FolderFile>& files) {
    std::uintmax_t bytes = 0;
    for (const platform::FolderFile& file : files) bytes += file.size;
    return bytes;
}

}  // namespace

FolderLimit::FolderLimit(std::string folder, std::uintmax_t maxBytes, NameFilter isOwn)
    : folder_(std::move(folder)), maxBytes_(maxBytes), isOwn_(isOwn) {
    const platform::OpenFolder open(folder_);
    if (std::optional<std::vector<platform::FolderFile>> files = open.files(isOwn_))
        trim(open, *files, bytesOf(*files), maxBytes_);
}

void FolderLimit::write(const std::string& path, const std::string& data) const {
    if (path.empty() || data.empty() || data.size() > maxBytes_) return;
    const platform::OpenFolder open(folder_);
    std::optional<std::vector<platform::FolderFile>> files = open.files(isOwn_);
    if (!files) return;
    // The file it replaces stays until the new one is whole, so both count.
    const std::uintmax_t bytes = bytesOf(*files);
    if (bytes + data.size() > maxBytes_) {
        const std::uintmax_t roomAfterTrim = maxBytes_ / 4 * 3;
        trim(open, *files, bytes, roomAfterTrim - std::min<std::uintmax_t>(roomAfterTrim, data.size()));
    }
    try {
        diskcache::write(path, data);
    } catch (const std::filesystem::filesystem_error&) {
        // Path text that is not UTF-8 names no file to write.
    }
}

}  // namespace diskcache

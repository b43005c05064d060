#include "client/disk/folder_limit.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "client/disk/disk_files.h"

namespace diskcache {

namespace {

namespace fs = std::filesystem;

struct OwnFile {
    fs::path path;
    std::uintmax_t size;
};

struct OwnFiles {
    std::vector<OwnFile> files;
    std::uintmax_t bytes = 0;
};

// The folder's own regular files as they are now; nullopt when the folder is
// not a directory of its own (missing, a symbolic link, or not a directory)
// or cannot be read to the end. Links, folders and pipes under an own name
// are left out: a link is never followed.
std::optional<OwnFiles> listOwnFiles(const std::string& folderText, FolderLimit::NameFilter isOwn) {
    fs::path folder;
    try {
        folder = utf8Path(folderText);
    } catch (const fs::filesystem_error&) {
        return std::nullopt;
    }
    // With its trailing separator the path would name what a link points to.
    if (!folder.has_filename()) folder = folder.parent_path();
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(folder, error))) return std::nullopt;
    OwnFiles own;
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        if (!isOwn(it->path().filename().string())) continue;
        std::error_code entryError;
        if (!fs::is_regular_file(it->symlink_status(entryError))) continue;
        const std::uintmax_t size = it->file_size(entryError);
        if (entryError) continue;  // gone since it was listed
        own.files.push_back({it->path(), size});
        own.bytes += size;
    }
    if (error) return std::nullopt;
    return own;
}

// Removes the listed files written longest ago until the others hold at most
// maxBytes. A file another writer removed first counts as removed, so that
// two writers trimming at once do not take out twice what is needed.
void trim(OwnFiles& own, std::uintmax_t maxBytes) {
    if (own.bytes <= maxBytes) return;
    std::vector<std::pair<fs::file_time_type, const OwnFile*>> byAge;
    byAge.reserve(own.files.size());
    for (const OwnFile& file : own.files) {
        std::error_code error;
        const fs::file_time_type written = fs::last_write_time(file.path, error);
        byAge.emplace_back(error ? fs::file_time_type::min() : written, &file);
    }
    std::sort(byAge.begin(), byAge.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [written, file] : byAge) {
        if (own.bytes <= maxBytes) break;
        std::error_code error;
        fs::remove(file->path, error);
        if (!error) own.bytes -= file->size;
    }
}

}  // namespace

FolderLimit::FolderLimit(std::string folder, std::uintmax_t maxBytes, NameFilter isOwn)
    : folder_(std::move(folder)), maxBytes_(maxBytes), isOwn_(isOwn) {
    if (std::optional<OwnFiles> own = listOwnFiles(folder_, isOwn_)) trim(*own, maxBytes_);
}

void FolderLimit::write(const std::string& path, const std::string& data) const {
    if (path.empty() || data.empty() || data.size() > maxBytes_) return;
    std::optional<OwnFiles> own = listOwnFiles(folder_, isOwn_);
    if (!own) return;
    // The file it replaces stays until the new one is whole, so both count.
    if (own->bytes + data.size() > maxBytes_) {
        const std::uintmax_t roomAfterTrim = maxBytes_ / 4 * 3;
        trim(*own, roomAfterTrim - std::min<std::uintmax_t>(roomAfterTrim, data.size()));
    }
    try {
        diskcache::write(path, data);
    } catch (const fs::filesystem_error&) {
        // Path text that is not UTF-8 names no file to write.
    }
}

}  // namespace diskcache

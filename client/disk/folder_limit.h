#pragma once
// Keeps a folder of files within a size: it counts what is written into it
// and, once that has grown past the limit, removes the files written longest
// ago. Safe to use from several threads at once.
#include <atomic>
#include <cstdint>
#include <string>

namespace diskcache {

class FolderLimit {
public:
    // Trims the folder to maxBytes at once, and keeps it there as written to.
    FolderLimit(std::string folder, std::uintmax_t maxBytes);
    FolderLimit(const FolderLimit&) = delete;
    FolderLimit& operator=(const FolderLimit&) = delete;

    // Replaces the file at path, in the folder, by data as diskcache::write
    // does; then, when the folder has grown past its limit, removes its
    // files written longest ago until three quarters of the limit are left.
    // Writes running at the same time may pass the limit by what they write.
    void write(const std::string& path, const std::string& data);

    const std::string& folder() const { return folder_; }
    // The bytes of the folder's files as last counted and written since.
    std::uintmax_t bytes() const { return bytes_; }

private:
    std::string folder_;
    std::uintmax_t maxBytes_;
    std::atomic<std::uintmax_t> bytes_{0};
    std::atomic_flag trimming_;
};

// Removes the regular files of the folder written longest ago until the
// others hold at most maxBytes, and returns what they hold. Anything else in
// it (folders, links, pipes) is neither counted nor removed; failures leave
// files in place.
std::uintmax_t trimFolder(const std::string& folder, std::uintmax_t maxBytes);

}  // namespace diskcache

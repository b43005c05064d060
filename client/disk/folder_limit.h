#pragma once
// Keeps the files of one kind in a folder (those whose names a filter picks)
// within a size, however many threads and processes write them: every write
// counts the folder as it is and, when the new file would take it past the
// limit, first removes the files written longest ago.
#include <cstdint>
#include <string>
#include <string_view>

namespace diskcache {

class FolderLimit {
public:
    // Says whether a file name in the folder is one of the limit's own: only
    // those are counted or removed.
    using NameFilter = bool (*)(std::string_view name);

    // Trims the folder to maxBytes at once.
    FolderLimit(std::string folder, std::uintmax_t maxBytes, NameFilter isOwn);
    FolderLimit(const FolderLimit&) = delete;
    FolderLimit& operator=(const FolderLimit&) = delete;

    // Replaces the file at path, one of the folder's own, by data as
    // diskcache::write does. Before that it lists the folder: when its own
    // files and data together would hold more than the limit, its own files
    // written longest ago go until they and data hold three quarters of it.
    // A write costs that listing (one read of the folder and a status of
    // each own file in it) beyond the write itself.
    // Nothing is written when data alone is larger than the limit, or when the
    // folder cannot be listed as a folder of its own: missing, unreadable, or
    // a symbolic link, which is never trimmed or written through.
    // Writers that list the folder at the same moment each count the files
    // the others had begun by then, so two of them pass the limit by at most
    // one file between them.
    void write(const std::string& path, const std::string& data) const;

    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
    std::uintmax_t maxBytes_;
    NameFilter isOwn_;
};

}  // namespace diskcache

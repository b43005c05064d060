#pragma once
// A folder opened as itself, never through a symbolic link: its regular files
// are listed and removed through the open folder, so that a link put in its
// place, or standing under a file's name, is never followed.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct FolderFile {
    std::string name;
    std::uintmax_t size = 0;
    std::chrono::system_clock::time_point written;
};

class OpenFolder {
public:
    // Opens the folder at path (a trailing separator allowed); isOpen() is
    // false when it is missing, cannot be read or is a symbolic link.
    explicit OpenFolder(const std::string& path);
    ~OpenFolder();
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    bool isOpen() const { return fd_ >= 0; }

    // The regular files in the folder whose names keep(name) accepts, with
    // their sizes and last-write times: one directory read, and a status only
    // of the files kept. Links, folders, pipes and devices are left out, and
    // so is a file removed while it is read. nullopt when the folder is not
    // open or could not be read to the end.
    std::optional<std::vector<FolderFile>> files(bool (*keep)(std::string_view name)) const;

    // Removes the file of that name from the folder (a link itself, never
    // what it points to). True when it is gone, whoever removed it.
    bool remove(const std::string& name) const;

private:
    int fd_ = -1;
};

}  // namespace platform

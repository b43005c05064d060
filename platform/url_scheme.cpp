#include "platform/url_scheme.h"

#include "platform/folders.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// True for a character that the Exec key lets stand in an argument only
// inside quotes: white space, the quote and escape characters, the shell's
// reserved characters, and control characters.
bool reservedInExec(char c) {
    return std::string_view(" \t\n\"'\\><~|&;$*?#`()").find(c) != std::string_view::npos ||
           static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
}

// The program path as the first argument of an Exec key. It is quoted only
// when it holds a reserved character: the generic mode of xdg-open (xdg-utils
// 1.1.3) takes the first word of the key as the program's name, quotes
// included. Inside the quotes '"', '`', '$' and '\' are escaped with a
// backslash, and the key's string escaping then doubles every backslash again
// and spells out control characters. '%' starts a field code anywhere and is
// doubled.
std::string execArgument(const std::string& path) {
    if (std::none_of(path.begin(), path.end(), reservedInExec)) {
        std::string plain;
        for (char c : path) plain += c == '%' ? "%%" : std::string(1, c);
        return plain;
    }
    std::string quoted = "\"";
    for (char c : path) {
        switch (c) {
            case '"': case '`': case '$': quoted += "\\\\"; quoted += c; break;
            case '\\': quoted += "\\\\\\\\"; break;
            case '%': quoted += "%%"; break;
            case '\n': quoted += "\\n"; break;
            case '\r': quoted += "\\r"; break;
            case '\t': quoted += "\\t"; break;
            default: quoted += c;
        }
    }
    return quoted + "\"";
}

// The permissions a replaced file keeps: those of the file there, else what a
// newly created 0644 file gets under the process's umask.
mode_t replacementMode(const std::string& target) {
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0) return existing.st_mode & 0777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0644 & ~mask;
}

// "<path>: <the system's reason>" for the failure that errno holds.
std::string failureOf(const std::string& path) {
    return path + ": " + std::strerror(errno);
}

// Replaces the file's content through a temporary file in the same folder, so
// that a failed write never leaves a cut file behind. A symbolic link is
// followed, so that the file it points to gets the new content. The file
// keeps its permissions (a new one is readable by all, as such files are).
// Returns the failure (see failureOf), empty when the file was replaced.
std::string replaceFile(const std::string& path, const std::string& content) {
    std::string target = path;
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        target = resolved;
        std::free(resolved);
    }
    const mode_t mode = replacementMode(target);
    std::string temporary = target + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return failureOf(path);
    std::FILE* file = ::fchmod(fd, mode) == 0 ? ::fdopen(fd, "w") : nullptr;
    if (!file) {
        const std::string failure = failureOf(path);
        ::close(fd);
        ::unlink(temporary.c_str());
        return failure;
    }
    std::string failure;
    if (std::fwrite(content.data(), 1, content.size(), file) != content.size()) failure = failureOf(path);
    if (std::fclose(file) != 0 && failure.empty()) failure = failureOf(path);
    if (failure.empty() && std::rename(temporary.c_str(), target.c_str()) != 0) failure = failureOf(path);
    if (!failure.empty()) ::unlink(temporary.c_str());
    return failure;
}

bool isSectionHeader(const std::string& line) {
    return !line.empty() && line.front() == '[';
}

// True for a "key=value" line of that key (spaces before '=' allowed).
bool isEntryOf(const std::string& line, const std::string& key) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) return false;
    std::string name = line.substr(0, equals);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name == key;
}

// Sets `key=value` in the [Default Applications] section of a mimeapps.list
// text, replacing the first value of that key there and dropping any later
// one (readers that take the last value would keep an old handler), and
// adding the section when it is missing; every other line stays as it was.
std::string withDefaultApplication(const std::string& text, const std::string& key, const std::string& value) {
    const std::string section = "[Default Applications]";
    const std::string entry = key + "=" + value;
    std::vector<std::string> lines;
    std::istringstream stream(text);
    bool inSection = false;
    bool replaced = false;
    std::size_t sectionLine = std::string::npos;
    for (std::string line; std::getline(stream, line);) {
        if (isSectionHeader(line)) {
            inSection = line == section;
            if (inSection) sectionLine = lines.size();
        } else if (inSection && isEntryOf(line, key)) {
            if (replaced) continue;
            line = entry;
            replaced = true;
        }
        lines.push_back(line);
    }
    if (!replaced && sectionLine != std::string::npos) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(sectionLine) + 1, entry);
    } else if (!replaced) {
        lines.push_back(section);
        lines.push_back(entry);
    }
    std::string result;
    for (const std::string& line : lines) result += line + "\n";
    return result;
}

// Reads the file's whole content into `content` (left empty when there is no
// file). Returns the failure (see failureOf), empty when it was read.
std::string readExistingFile(const std::string& path, std::string& content) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? "" : failureOf(path);
    char block[4096];
    ssize_t got;
    while ((got = ::read(fd, block, sizeof block)) > 0) content.append(block, static_cast<std::size_t>(got));
    const std::string failure = got < 0 ? failureOf(path) : "";
    ::close(fd);
    if (!failure.empty()) content.clear();
    return failure;
}

}  // namespace

std::string registerUrlScheme(const std::string& scheme, const std::string& name, const std::string& handlerPath) {
    const std::string dataHome = userFolder("XDG_DATA_HOME", ".local/share");
    const std::string configHome = userFolder("XDG_CONFIG_HOME", ".config");
    if (dataHome.empty() || configHome.empty()) return "no folder for the files: neither XDG_DATA_HOME nor HOME is set";

    const std::string applications = dataHome + "/applications";
    const std::string desktopName = scheme + ".desktop";
    const std::string mimeType = "x-scheme-handler/" + scheme;
    const std::string desktopEntry = "[Desktop Entry]\n"
                                     "Type=Application\n"
                                     "Name=" + name + "\n"
                                     "NoDisplay=true\n"
                                     "MimeType=" + mimeType + ";\n"
                                     "Exec=" + execArgument(handlerPath) + " %u\n";
    if (!makeFolders(applications)) return failureOf(applications);
    if (std::string failure = replaceFile(applications + "/" + desktopName, desktopEntry); !failure.empty())
        return failure;

    const std::string mimeApps = configHome + "/mimeapps.list";
    if (!makeFolders(configHome)) return failureOf(configHome);
    std::string existing;
    if (std::string failure = readExistingFile(mimeApps, existing); !failure.empty()) return failure;
    return replaceFile(mimeApps, withDefaultApplication(existing, mimeType, desktopName));
}

}  // namespace platform

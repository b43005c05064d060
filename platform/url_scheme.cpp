#include "platform/url_scheme.h"

#include "platform/folders.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// $<variable> when set and not empty, else $HOME/<fallback>; empty without either.
std::string xdgFolder(const char* variable, const char* fallback) {
    if (const char* value = std::getenv(variable); value && *value) return value;
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/" + fallback;
    return "";
}

// The program path as one quoted argument of an Exec key: the quoting escapes
// '"', '`', '$' and '\' with a backslash, and the key's string escaping then
// doubles every backslash again and spells out control characters; '%' is a
// field code there and is doubled.
std::string execArgument(const std::string& path) {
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

// Replaces the file's content through a temporary file in the same folder, so
// that a failed write never leaves a cut file behind. A symbolic link is
// followed, so that the file it points to gets the new content. The file
// keeps its permissions (a new one is readable by all, as such files are).
bool replaceFile(const std::string& path, const std::string& content) {
    std::string target = path;
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        target = resolved;
        std::free(resolved);
    }
    const mode_t mode = replacementMode(target);
    std::string temporary = target + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return false;
    if (::fchmod(fd, mode) != 0) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    }
    std::FILE* file = ::fdopen(fd, "w");
    if (!file) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    }
    const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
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

// The file's whole content; false when it exists but cannot be read.
bool readExistingFile(const std::string& path, std::string& content) {
    if (::access(path.c_str(), F_OK) != 0) return true;
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream buffer;
    buffer << file.rdbuf();
    content = buffer.str();
    return !file.bad();
}

}  // namespace

bool registerUrlScheme(const std::string& scheme, const std::string& name, const std::string& handlerPath) {
    const std::string dataHome = xdgFolder("XDG_DATA_HOME", ".local/share");
    const std::string configHome = xdgFolder("XDG_CONFIG_HOME", ".config");
    if (dataHome.empty() || configHome.empty()) return false;

    const std::string applications = dataHome + "/applications";
    const std::string desktopName = scheme + ".desktop";
    const std::string mimeType = "x-scheme-handler/" + scheme;
    const std::string desktopEntry = "[Desktop Entry]\n"
                                     "Type=Application\n"
                                     "Name=" + name + "\n"
                                     "NoDisplay=true\n"
                                     "MimeType=" + mimeType + ";\n"
                                     "Exec=" + execArgument(handlerPath) + " %u\n";
    if (!makeFolders(applications) || !replaceFile(applications + "/" + desktopName, desktopEntry)) return false;

    const std::string mimeApps = configHome + "/mimeapps.list";
    std::string existing;
    if (!makeFolders(configHome) || !readExistingFile(mimeApps, existing)) return false;
    return replaceFile(mimeApps, withDefaultApplication(existing, mimeType, desktopName));
}

}  // namespace platform

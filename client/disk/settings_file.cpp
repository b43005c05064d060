#include "client/disk/settings_file.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>

#include "client/disk/disk_files.h"

namespace {

// More than any line the client writes, with room for hand-edited spacing.
constexpr std::streamsize kReadLimit = 256;

}  // namespace

std::string formatSettings(const PlayerSettings& settings) {
    std::ostringstream line;
    line.imbue(std::locale::classic());
    line << (settings.shadows ? 1 : 0) << ' ' << (settings.shiftLock ? 1 : 0) << ' ' << settings.cameraSensitivity
         << '\n';
    return line.str();
}

PlayerSettings parseSettings(const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    int shadows = 0, shiftLock = 0;
    double sensitivity = 0;
    in >> shadows >> shiftLock >> sensitivity;
    PlayerSettings settings;
    if (in.fail() || in.bad() || !std::isfinite(sensitivity)) return settings;
    settings.shadows = shadows != 0;
    settings.shiftLock = shiftLock != 0;
    // Written this way so that -0 reads as 0 too.
    settings.cameraSensitivity = sensitivity > 0 ? std::min(sensitivity, 1.0) : 0.0;
    return settings;
}

std::string settingsFilePath() {
    const std::string folder = diskcache::playerFolder();
    return folder.empty() ? "" : folder + "settings.txt";
}

PlayerSettings loadSettings(const std::string& path) {
    if (path.empty()) return {};
    // One byte past the limit tells a file of exactly the limit from a longer one.
    std::string text(kReadLimit + 1, '\0');
    try {
        const std::filesystem::path file = diskcache::utf8Path(path);
        // Opening a named pipe would wait for a writer, for ever.
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error)) return {};
        std::ifstream stream(file, std::ios::binary);
        if (!stream) return {};
        stream.read(text.data(), kReadLimit + 1);
        text.resize(static_cast<std::size_t>(stream.gcount()));
        // A longer file is cut after its last white space within the limit,
        // so that no number is read half.
        if (stream.gcount() > kReadLimit) {
            text.resize(kReadLimit);
            text.resize(text.find_last_of(" \t\n\v\f\r") + 1);
        }
    } catch (const std::filesystem::filesystem_error&) {
        return {};  // a folder name that is no UTF-8 cannot hold the file
    }
    return parseSettings(text);
}

void saveSettings(const std::string& path, const PlayerSettings& settings) {
    try {
        diskcache::write(path, formatSettings(settings));
    } catch (const std::filesystem::filesystem_error&) {
        // Not saved: the settings stay in effect for this session.
    }
}

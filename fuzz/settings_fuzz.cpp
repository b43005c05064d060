// The settings file reader on any file. The settings read are in range and
// written back as a line that reads as the same settings; a file no longer
// than the part the reader looks at reads as its whole text does.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "client/disk/settings_file.h"
#include "fuzz/check.h"

namespace {

// Longer files are read only in part.
constexpr std::size_t kWholeFile = 256;

bool same(const PlayerSettings& a, const PlayerSettings& b) {
    return a.shadows == b.shadows && a.shiftLock == b.shiftLock && a.cameraSensitivity == b.cameraSensitivity;
}

// "settings.txt" in a scratch folder of its own, removed at exit.
struct ScratchFile {
    ScratchFile() {
        // In memory when the system offers it: a file is written per input.
        std::string name = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        name += "/zan-settings-fuzz-XXXXXX";
        check(mkdtemp(name.data()) != nullptr, "a scratch folder can be made");
        folder = name;
        path = folder + "/settings.txt";
    }
    ~ScratchFile() {
        std::remove(path.c_str());
        rmdir(folder.c_str());
    }
    std::string folder, path;
};

const std::string& filePath() {
    static const ScratchFile file;
    return file.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = inputText(data, size);
    const PlayerSettings settings = parseSettings(text);
    check(settings.cameraSensitivity >= 0 && settings.cameraSensitivity <= 1, "the sensitivity is within 0..1");
    const std::string line = formatSettings(settings);
    check(formatSettings(parseSettings(line)) == line, "the saved line reads as the same settings");

    if (size > kWholeFile) return 0;
    {
        std::ofstream file(filePath(), std::ios::binary | std::ios::trunc);
        file << text;
    }
    check(same(loadSettings(filePath()), settings), "a short file reads as its whole text");
    return 0;
}

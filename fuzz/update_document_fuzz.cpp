// The update check's reading of the version document, on any document: the
// version field, the version numbers and the launcher's published digest. A
// field is the text between its exact pattern and the next double quote;
// version numbers read as "%d.%d.%d" reads them; a digest is 64 characters
// without upper-case letters or quotes, or nothing.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/check.h"
#include "launcher/updater.h"

namespace {

// Texts whose numbers all fit in an int, which is when sscanf's "%d" reads
// them without overflowing.
bool numbersFitInt(const std::string& text) {
    std::size_t run = 0;
    for (char c : text) {
        run = c >= '0' && c <= '9' ? run + 1 : 0;
        if (run > 9) return false;
    }
    return true;
}

void checkVersionNumbers(const std::string& text) {
    if (!numbersFitInt(text)) return;
    std::array<int, 3> expected{};
    std::sscanf(text.c_str(), "%d.%d.%d", &expected[0], &expected[1], &expected[2]);
    check(zanupdate::versionNumbers(text) == expected, "version numbers read as \"%d.%d.%d\" reads them");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string document = inputText(data, size);
    const std::string version = zanupdate::field(document, "version", 0);
    check(version.find('"') == std::string::npos, "a field ends at the first double quote");
    if (!version.empty())
        check(document.find("\"version\":\"" + version + "\"") != std::string::npos, "a field is written exactly");
    checkVersionNumbers(version);
    checkVersionNumbers(document);

    const std::string digest = zanupdate::publishedDigest(document, "Launcher");
    check(digest.empty() || (digest.size() == 64 && digest.find_first_of("\"ABCDEFGHIJKLMNOPQRSTUVWXYZ") ==
                                                            std::string::npos),
          "a digest is 64 characters in lower case");
    return 0;
}

/*
 * Looks for a newer launcher on the site and, when there is one, downloads, verifies and starts
 * its installer. runForLauncher is a chain of tests, with the local ones before the first request;
 * the first that fails returns false and the caller carries on with its normal work. One version
 * document supplies both the version to compare and the digest that the download has to match. The
 * attempt file is the only state kept between runs: markAttempt writes it and attemptedRecently
 * reads it.
 */
#include "launcher/updater.h"

#include "core/ascii_text.h"
#include "core/crypto.h"
#include "platform/folders.h"
#include "platform/https.h"
#include "platform/installer_run.h"
#include "platform/local_app_data.h"
#include "platform/module_path.h"
#include "platform/private_temp.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string_view>

namespace zanupdate {

namespace {

constexpr std::string_view kOwnVersion = "0.2.7";
constexpr std::uint64_t kVersionDocumentLimit = 65536;
constexpr std::uint64_t kInstallerLimit = 419430400;  // 400 MiB
constexpr long long kAttemptWindowSeconds = 21600;    // one attempt per version per six hours
constexpr long kTimeoutMs = 8000;

// True when the same version was attempted less than six hours ago (a time in
// the future does not count).
bool attemptedRecently(const std::string& component, const std::string& version) {
    const std::string path = attemptFile(component);
    if (path.empty()) return false;
    std::ifstream file(path);
    std::string recordedVersion;
    long long recordedTime = 0;
    // A missing or unreadable record counts as no attempt. The version is compared as text, so a
    // newly published one is not held back by the record of an earlier one.
    if (!(file >> recordedVersion >> recordedTime) || recordedVersion != version) return false;
    const long long now = std::time(nullptr);
    // With now at 100000, recorded times from 78401 to 100000 count as recent; 78400, exactly six
    // hours back, no longer does.
    return recordedTime <= now && recordedTime > now - kAttemptWindowSeconds;
}

// Writes the verified installer into a new private folder; its path, or empty.
std::string saveInstaller(const std::string& component, const std::vector<char>& installer) {
    // If the folder or the file cannot be made, the empty path tells runForLauncher to give up
    // this update.
    const std::string folder = platform::makePrivateTempFolder();
    if (folder.empty()) return "";
    const std::string path = folder + "/Zandrel-" + component + "-Update";
    if (!platform::createExecutableFile(path, std::string_view(installer.data(), installer.size()))) return "";
    return path;
}

}  // namespace

bool run(const std::string& site, const std::string& component, const std::vector<std::string>& arguments) {
    return runForLauncher(platform::modulePath(), site, component, arguments);
}

bool runForLauncher(const std::string& launcherPath, const std::string& site, const std::string& component,
                    const std::vector<std::string>& arguments) {
    // Being set is enough: the variable turns updates off even when its value is empty.
    if (std::getenv("ZANDREL_NO_UPDATE")) return false;
    // Updates travel only over https.
    if (!site.starts_with("https://")) return false;
    // The arguments are handed on for the restart; when one holds a double quote, the update is
    // given up and the launcher runs on with its arguments unchanged.
    for (const std::string& argument : arguments)
        if (argument.find('"') != std::string::npos) return false;
    const std::string lowerComponent = zan::asciiLower(component);
    // Only an installed copy updates itself.
    if (launcherPath.empty() || zan::asciiLower(launcherPath).find("/zandrel/" + lowerComponent + "/") == std::string::npos)
        return false;

    std::vector<char> body;
    if (!fetch(site + "/api/v1/version", body, kVersionDocumentLimit)) return false;
    const std::string document(body.begin(), body.end());
    const std::string version = field(document, "version", 0);
    if (version.empty()) return false;
    const std::array<int, 3> remote = versionNumbers(version);
    const std::array<int, 3> own = versionNumbers(kOwnVersion);
    // Compared number by number: 0.2.10 is newer than 0.2.7 because 10 > 7, although it sorts
    // lower as text. An equal version stops here, and so does a text without a leading number,
    // which reads as 0.0.0.
    if (!std::lexicographical_compare(own.begin(), own.end(), remote.begin(), remote.end())) return false;
    if (attemptedRecently(component, version)) return false;

    // Looked up before the attempt is recorded, so a document without a usable digest does not use
    // up the six hours.
    const std::string digest = publishedDigest(document, component);
    if (digest.empty()) return false;

    // Recorded before the download: a failure from here on still blocks this
    // version for six hours.
    markAttempt(component, version);
    std::vector<char> installer;
    if (!fetch(site + "/api/v1/update/" + lowerComponent, installer, kInstallerLimit)) return false;
    // The bytes are checked in memory before they are written to disk. Both digests are in lower
    // case, so a plain text comparison is enough.
    if (sha256(installer) != digest) return false;
    const std::string installerPath = saveInstaller(component, installer);
    if (installerPath.empty()) return false;
    return platform::runInstallerThenRestart(installerPath, launcherPath, arguments);
}

bool fetch(const std::string& address, std::vector<char>& out, std::uint64_t limit) {
    platform::HttpsRequest request;
    request.url = address;
    request.userAgent = "ZandrelUpdater/1.0";
    request.connectTimeoutMs = kTimeoutMs;
    request.receiveTimeoutMs = kTimeoutMs;
    request.maxResponseBytes = static_cast<std::size_t>(limit);
    const platform::HttpsResult result = platform::httpsRequest(request);
    if (!result.error.empty() || result.status != 200) return false;
    // Reached only after a complete response with status 200, so a failed call leaves out as it
    // was.
    out.insert(out.end(), result.body.begin(), result.body.end());
    return true;
}

std::string sha256(const std::vector<char>& bytes) {
    return zan::sha256Hex(std::string_view(bytes.data(), bytes.size()));
}

std::string field(const std::string& text, const std::string& name, std::uint64_t offset) {
    // The pattern has no room for white space: a member written with a space after the colon is
    // not found.
    const std::string pattern = "\"" + name + "\":\"";
    const std::size_t found = text.find(pattern, static_cast<std::size_t>(offset));
    if (found == std::string::npos) return "";
    const std::size_t start = found + pattern.size();
    const std::size_t end = text.find('"', start);
    // A value without its closing quote counts as absent, so a document cut off in the middle does
    // not yield a shortened version or digest.
    if (end == std::string::npos) return "";
    return text.substr(start, end - start);
}

std::array<int, 3> versionNumbers(std::string_view text) {
    std::array<int, 3> numbers{};
    for (std::size_t part = 0; part < numbers.size(); ++part) {
        if (part > 0) {
            // "1.4" gives 1, then 4 after the '.', then stops at the empty rest: 1.4.0. In
            // "0.3-rc1" the '-' stops the reading after 3: 0.3.0.
            if (text.empty() || text.front() != '.') break;
            text.remove_prefix(1);
        }
        const std::optional<int> number = zan::readLeadingInt(text);
        if (!number) break;
        numbers[part] = *number;
    }
    return numbers;
}

std::string publishedDigest(const std::string& document, const std::string& component) {
    // The digest search starts at this position, so digests of components listed earlier in the
    // document are passed over.
    const std::size_t object = document.find("\"" + zan::asciiLower(component) + "\":{");
    if (object == std::string::npos) return "";
    const std::string digest = zan::asciiLower(field(document, "sha256", object));
    // Only the length is tested; 64 characters that are not hex digits simply never equal the
    // computed digest.
    return digest.size() == 64 ? digest : "";
}

std::string attemptFile(const std::string& component) {
    const std::string folder = platform::zandrelFolder();
    return folder.empty() ? "" : folder + "/update-" + zan::asciiLower(component) + ".txt";
}

void markAttempt(const std::string& component, const std::string& version) {
    const std::string path = attemptFile(component);
    if (path.empty()) return;
    platform::makeFolders(platform::zandrelFolder());
    // Truncating keeps one record per component, the latest. The order, version and then time, is
    // the one attemptedRecently reads.
    std::ofstream file(path, std::ios::trunc);
    file << version << ' ' << static_cast<long long>(std::time(nullptr)) << '\n';
}

}  // namespace zanupdate

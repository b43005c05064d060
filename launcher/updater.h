#pragma once
// The launcher's self-update from the platform web site: a version check, a
// download verified by SHA-256 and the start of the installer, after which the
// launcher is started again with the arguments it was given. Silent: every
// failure only means that no update is started now.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zanupdate {

// Checks `site` for a newer `component` ("Launcher") and, when one is there
// and was not tried in the last six hours, downloads, verifies and starts
// its installer, which restarts the running program with `arguments`. True
// only when the installer was started; the caller then exits.
bool run(const std::string& site, const std::string& component, const std::vector<std::string>& arguments);

// The same check for the program at `launcherPath` (run() passes the running
// executable), which must lie in a ".../zandrel/<component>/" folder.
bool runForLauncher(const std::string& launcherPath, const std::string& site, const std::string& component,
                    const std::vector<std::string>& arguments);

// Appends the body of an https GET of `address` to `out`. False on a failed
// transfer, a status other than 200 or a body larger than `limit` bytes.
bool fetch(const std::string& address, std::vector<char>& out, std::uint64_t limit);

// The SHA-256 digest of `bytes` as 64 lower-case hex characters.
std::string sha256(const std::vector<char>& bytes);

// The value of the first string member written exactly as "name":"value" at
// or after `offset`: the text up to the next double quote (escapes are not
// read); empty when there is none.
std::string field(const std::string& text, const std::string& name, std::uint64_t offset);

// Major, minor and patch of a version text as "%d.%d.%d" reads them: reading
// stops at the first part that does not fit and the parts not read stay 0
// ("1" is 1.0.0, "0.3.0-rc1" is 0.3.0, a text without a leading number is
// 0.0.0); a number beyond the int range is clamped.
std::array<int, 3> versionNumbers(std::string_view text);

// The installer digest a version document publishes for the component: the
// "sha256" field at or after the component's object ("<component in lower
// case>":{), lower-cased; empty when there is none or it is not 64 characters.
std::string publishedDigest(const std::string& document, const std::string& component);

// "<data folder>/update-<component in lower case>.txt"; empty without a data folder.
std::string attemptFile(const std::string& component);

// Records "<version> <Unix time>" as the last attempt for the component,
// creating the data folder when it is missing.
void markAttempt(const std::string& component, const std::string& version);

}  // namespace zanupdate

#pragma once
// The per-user cache of everything downloaded from the web API: one file per
// URL, holding exactly the bytes of the last accepted download, named after a
// hash of the URL. A fresh file answers without the network; a stale one is
// still served when the download fails. Every function may run on any thread.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <stop_token>
#include <string>
#include <string_view>

#include "client/disk/disk_files.h"
#include "net/http.h"

namespace diskcache {

// Largest cache file, and largest download, that the cache accepts.
constexpr std::size_t kMaxEntryBytes = std::size_t{8} << 20;

// Most bytes the cache's own files in its folder hold: past it the files
// written longest ago go, when the folder is first used and as downloads are
// stored, whichever process stores them. Files of other names in the folder
// are left alone and not counted, since the cache cannot make room by them.
constexpr std::uintmax_t kMaxFolderBytes = std::uintmax_t{256} << 20;

// The cache folder ("cache/" in the per-user data folder, ending with a
// separator), created on the first call and then trimmed to kMaxFolderBytes;
// "" when there is none, and then nothing is read from or written to disk.
const std::string& directory();

// Stores an accepted download in its cache file (path in the cache folder)
// and keeps the folder within kMaxFolderBytes, at the cost of a listing of
// the folder. Nothing for an empty path, or when the folder is a link.
void store(const std::string& path, const std::string& data);

// The 64-bit hash of the URL's bytes that names its cache file.
std::uint64_t urlHash(const std::string& url);

// The URL's cache file in the folder: the hash as "%016llx.bin".
std::string entryPath(const std::string& folder, const std::string& url);

// Whether a name in the cache folder is one the cache gives its files: a
// cache file's name, or the temporary name it has while being written.
bool isCacheFileName(std::string_view name);

// Reads the whole file when it is a regular file (after symbolic links) of 1
// byte to kMaxEntryBytes; ageSeconds is then the time since it was last
// written (negative when dated in the future). False, leaving out and
// ageSeconds meaningless, otherwise: anything else standing at the path (a
// named pipe, a device, a folder) is not opened, so it never blocks.
bool read(const std::string& path, std::string& out, double& ageSeconds);

// The ".rgba" check: width and height are stored from the 4-byte big-endian
// header whenever there is one; true when both are 1 to max and exactly
// width x height pixels of 4 bytes follow the header.
bool rgbaSize(const std::string& data, unsigned max, unsigned& width, unsigned& height);

// How many bytes a ".rgba" picture of at most max x max pixels takes.
constexpr std::size_t rgbaBytes(unsigned max) {
    return 4 + std::size_t{max} * max * 4;
}

// The cached download of one URL. valid(body) says whether a body is
// acceptable and may keep what it derived from it, so that after the call it
// has last seen the returned body. A cached file no older than maxAgeSeconds
// is returned without the network; otherwise the URL is fetched (at most
// maxBytes, within timeoutMs per wait), an accepted body is stored and
// returned, and when that fails the cached copy is, if it was valid. "" when
// there is nothing acceptable. A download that `stop` ends counts as failed.
template <typename Validator>
std::string get(const std::string& url, double maxAgeSeconds, int timeoutMs, std::size_t maxBytes,
                Validator valid, std::stop_token stop = {}) {
    const std::string& folder = directory();
    const std::string path = folder.empty() ? std::string() : entryPath(folder, url);
    std::string cached;
    bool haveCached = false;
    if (!path.empty()) {
        double age = 0;
        if (read(path, cached, age) && valid(static_cast<const std::string&>(cached))) {
            if (age <= maxAgeSeconds) return cached;
            haveCached = true;
        }
    }
    zan::HttpResponse response = zan::httpRequest("GET", url, "", {}, timeoutMs, maxBytes, std::move(stop));
    if (response.status >= 200 && response.status <= 299 && !response.body.empty() &&
        valid(static_cast<const std::string&>(response.body))) {
        store(path, response.body);
        return std::move(response.body);
    }
    // A rejected body left the validator with what it kept from the cached copy.
    if (haveCached) return cached;
    return {};
}

}  // namespace diskcache

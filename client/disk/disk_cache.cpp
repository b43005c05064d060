/*
 * Maps URLs to files in a per-user cache folder and checks what is read back. The folder is set up
 * once, on first use, and one shared FolderLimit then handles the writes. A URL is hashed into a
 * file name, which isCacheFileName must recognise, or the limit would neither count nor remove the
 * file.
 */
#include "client/disk/disk_cache.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "client/disk/folder_limit.h"

namespace diskcache {

namespace {

std::string makeDirectory() {
    const std::string player = playerFolder();
    if (player.empty()) return "";
    const std::string folder = player + "cache/";
    std::error_code error;
    // utf8Path throws on bad text even though create_directories reports through error, so both
    // ways of failing end in "".
    try {
        std::filesystem::create_directories(utf8Path(folder), error);
    } catch (const std::filesystem::filesystem_error&) {
        return "";
    }
    return error ? "" : folder;
}

// The cache folder and the limit on what it holds, trimmed on first use.
const FolderLimit& cacheFolder() {
    // A function-local static is initialised once even when several threads arrive together; an
    // empty folder result therefore lasts for the whole run.
    static const FolderLimit limit(makeDirectory(), kMaxFolderBytes, isCacheFileName);
    return limit;
}

}  // namespace

const std::string& directory() {
    return cacheFolder().folder();
}

void store(const std::string& path, const std::string& data) {
    if (!path.empty()) cacheFolder().write(path, data);
}

// Each byte is XORed in and the product wraps modulo 2^64. Changing either constant would rename
// the entries, so files already cached would no longer be found.
std::uint64_t urlHash(const std::string& url) {
    std::uint64_t hash = 0x14650fb0739d0383ULL;
    for (const char c : url) {
        // The cast stops bytes from 0x80 up being sign-extended where char is signed.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::string entryPath(const std::string& folder, const std::string& url) {
    char name[32];
    std::snprintf(name, sizeof name, "%016" PRIx64 ".bin", urlHash(url));
    return folder + name;
}

bool isCacheFileName(std::string_view name) {
    // What entryPath names: 16 lower-case hexadecimal digits, then ".bin".
    const auto isEntryName = [](std::string_view text) {
        constexpr std::size_t digits = 16;
        const auto isLowerHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
        return text.size() == digits + 4 && text.ends_with(".bin") &&
               std::all_of(text.begin(), text.begin() + digits, isLowerHex);
    };
    // Counting temporary names too lets the limit remove those an interrupted write left behind.
    // For other names temporaryTarget gives an empty view, which fails the size test.
    return isEntryName(name) || isEntryName(temporaryTarget(name));
}

bool read(const std::string& path, std::string& out, double& ageSeconds) {
    const std::filesystem::path file = utf8Path(path);
    std::error_code error;
    // Opening a named pipe would wait for a writer, for ever.
    if (!std::filesystem::is_regular_file(file, error)) return false;
    const std::filesystem::file_time_type written = std::filesystem::last_write_time(file, error);
    if (error) return false;
    std::ifstream stream(file, std::ios::binary | std::ios::ate);
    if (!stream) return false;
    // The stream was opened at its end, so the position is the size; a failed tellg gives -1,
    // which the next test rejects.
    const std::streamoff size = stream.tellg();
    if (size < 1 || static_cast<std::uint64_t>(size) > kMaxEntryBytes) return false;
    out.resize(static_cast<std::size_t>(size));
    stream.seekg(0);
    if (!stream.read(out.data(), size)) return false;
    const auto age = std::chrono::file_clock::now() - written;
    ageSeconds = std::chrono::duration<double>(age).count();
    return true;
}

bool rgbaSize(const std::string& data, unsigned max, unsigned& width, unsigned& height) {
    if (data.size() < 4) return false;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(data[i])); };
    width = byte(0) << 8 | byte(1);
    height = byte(2) << 8 | byte(3);
    if (width < 1 || width > max || height < 1 || height > max) return false;
    // A 2 x 3 picture needs 4 + 2 * 3 * 4 = 28 bytes. The 64-bit width keeps the product from
    // overflowing for large sides.
    return data.size() == 4 + std::uint64_t{width} * height * 4;
}

}  // namespace diskcache

// Stores in the disk cache as a client's downloads do, for the cache folder
// shared by several clients (bench/cache_folder.sh runs it):
//
//   cache_folder_bench store COUNT BYTES   stores COUNT files of BYTES bytes,
//       each under a URL of its own, in the cache folder of $XDG_DATA_HOME,
//       and prints what one store took on average and at most;
//   cache_folder_bench watch FOLDER STOP   measures what the regular files in
//       FOLDER hold, whatever their names, again and again until the file
//       STOP exists, and prints the most they held at once.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "client/disk/disk_cache.h"

namespace {

namespace fs = std::filesystem;

int store(long count, long bytes) {
    const std::string& folder = diskcache::directory();
    if (folder.empty()) {
        std::fprintf(stderr, "no cache folder\n");
        return 1;
    }
    const std::string data(static_cast<std::size_t>(bytes), 'x');
    const std::string prefix = "http://bench/" + std::to_string(::getpid()) + "/";
    std::chrono::steady_clock::duration total{}, longest{};
    for (long i = 0; i < count; ++i) {
        const auto start = std::chrono::steady_clock::now();
        diskcache::store(diskcache::entryPath(folder, prefix + std::to_string(i)), data);
        const auto took = std::chrono::steady_clock::now() - start;
        total += took;
        longest = std::max(longest, took);
    }
    const auto ms = [](std::chrono::steady_clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };
    std::printf("stored %ld files of %ld bytes: %.3f ms per store, %.3f ms at most\n", count, bytes,
                ms(total) / static_cast<double>(std::max(count, 1L)), ms(longest));
    return 0;
}

std::uintmax_t folderBytes(const fs::path& folder) {
    std::uintmax_t total = 0;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code entryError;
        if (!fs::is_regular_file(it->symlink_status(entryError))) continue;
        const std::uintmax_t size = it->file_size(entryError);
        if (!entryError) total += size;
    }
    return total;
}

int watch(const fs::path& folder, const fs::path& stop) {
    std::uintmax_t peak = 0;
    long samples = 0;
    while (!fs::exists(stop)) {
        peak = std::max(peak, folderBytes(folder));
        ++samples;
    }
    peak = std::max(peak, folderBytes(folder));
    std::printf("peak %.1f MiB (%ju bytes) over %ld samples; at the end %.1f MiB\n", peak / 1048576.0, peak,
                samples, folderBytes(folder) / 1048576.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "store" && argc == 4) return store(std::stol(argv[2]), std::stol(argv[3]));
    if (mode == "watch" && argc == 4) return watch(argv[2], argv[3]);
    std::fprintf(stderr, "usage: %s store COUNT BYTES | watch FOLDER STOP\n", argv[0]);
    return 2;
}

#pragma once
// Pictures and a private cache folder for the overlay tests.
#include <cstdlib>
#include <string>

#include "client/disk/disk_cache.h"
#include "tests/support/child_process.h"
#include "tests/support/loopback_server.h"

namespace hudtest {

// The ".rgba" bytes of a width x height picture filled with one byte.
inline std::string picture(unsigned width, unsigned height, char fill) {
    std::string bytes{static_cast<char>(width >> 8), static_cast<char>(width & 0xFF), static_cast<char>(height >> 8),
                      static_cast<char>(height & 0xFF)};
    bytes.append(std::size_t{width} * height * 4, fill);
    return bytes;
}

// The cache folder of this test program, in a folder of its own.
inline const std::string& cacheFolder() {
    static TempFolder home;
    static const std::string folder = [] {
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        return diskcache::directory();
    }();
    return folder;
}

// A URL on the server not asked for before by this program.
inline std::string uniqueUrl(const zantest::LoopbackServer& server) {
    static int counter = 0;
    cacheFolder();
    return server.url("/render/" + std::to_string(++counter) + ".rgba");
}

}  // namespace hudtest

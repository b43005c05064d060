#pragma once
// What the fuzz targets share: stopping the run when a property fails,
// reading the input as text or JSON, and a per-user data folder of the run's
// own.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "core/json.h"

// Stops the run with the property's description; libFuzzer then saves the
// input that broke it.
inline void check(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "property failed: %s\n", property);
    std::abort();
}

inline std::string inputText(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Reads the input as one JSON value into `out`; false when it is no JSON text.
inline bool readInputJson(const std::uint8_t* data, std::size_t size, zan::Json& out) {
    try {
        out = zan::Json::parse(inputText(data, size));
    } catch (const std::runtime_error&) {
        return false;
    }
    return true;
}

// Points XDG_DATA_HOME at a new temporary folder "<name>-XXXXXX" (in TMPDIR,
// else /tmp), removed when the run ends: for targets whose code keeps files
// in the per-user folders.
inline void useTemporaryDataHome(const char* name) {
    static std::string folder;
    const char* temporary = std::getenv("TMPDIR");
    folder = std::string(temporary && *temporary ? temporary : "/tmp") + "/" + name + "-XXXXXX";
    if (!mkdtemp(folder.data())) return;
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
}

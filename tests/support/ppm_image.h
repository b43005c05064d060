#pragma once
// Reading back the client's screenshots (binary PPM, "P6").
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <sstream>
#include <string>

#include "tests/support/child_process.h"

struct Ppm {
    int width = 0, height = 0;
    std::string pixels;
    // The RGB colour at (x, y), y downwards.
    std::array<int, 3> at(int x, int y) const {
        const std::size_t i = (std::size_t(y) * width + x) * 3;
        return {(unsigned char)pixels[i], (unsigned char)pixels[i + 1], (unsigned char)pixels[i + 2]};
    }
};

inline Ppm readPpm(const std::string& path) {
    const std::string file = readFile(path);
    std::istringstream in(file);
    std::string magic;
    int maximum = 0;
    Ppm image;
    in >> magic >> image.width >> image.height >> maximum;
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(maximum, 255);
    in.get();  // the one white-space byte before the pixels
    image.pixels = file.substr(static_cast<std::size_t>(in.tellg()));
    EXPECT_EQ(image.pixels.size(), std::size_t(image.width) * image.height * 3);
    return image;
}

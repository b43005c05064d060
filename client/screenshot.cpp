#include "client/screenshot.h"

#include <cstdio>
#include <fstream>

#include <SDL_opengl.h>

std::string ppmImage(int width, int height, const std::vector<unsigned char>& bottomUpRgb) {
    std::string image = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    image.reserve(image.size() + rowBytes * static_cast<std::size_t>(height));
    for (int row = height - 1; row >= 0; --row) {
        const auto begin = bottomUpRgb.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<std::size_t>(row));
        image.append(begin, begin + static_cast<std::ptrdiff_t>(rowBytes));
    }
    return image;
}

void saveScreenshot(const std::string& path, int width, int height) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    const std::string image = ppmImage(width, height, pixels);

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file) {
        file.write(image.data(), static_cast<std::streamsize>(image.size()));
        file.close();
    }
    // A file that could not be written in full is reported, not announced as saved.
    if (!file) {
        std::fprintf(stderr, "screenshot failed\n");
        return;
    }
    std::printf("screenshot %dx%d saved to %s\n", width, height, path.c_str());
    std::fflush(stdout);
}

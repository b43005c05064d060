#include "client/screenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <SDL_opengl.h>

namespace {

// Writes the bytes as the whole file; the system's reason when that fails,
// else empty.
std::string writeWholeFile(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return std::strerror(errno);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const int writeError = errno;
    // Bytes still buffered are written by the close, which can fail as well.
    if (std::fclose(file) != 0) return std::strerror(errno);
    return written ? "" : std::strerror(writeError);
}

}  // namespace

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

    // A file that could not be written in full is reported, not announced as saved.
    if (const std::string failure = writeWholeFile(path, image); !failure.empty()) {
        std::fprintf(stderr, "screenshot failed: %s: %s\n", path.c_str(), failure.c_str());
        return;
    }
    std::printf("screenshot %dx%d saved to %s\n", width, height, path.c_str());
    std::fflush(stdout);
}

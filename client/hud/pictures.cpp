#include "client/hud/pictures.h"

#include <chrono>

#include <SDL_opengl.h>

#include "client/disk/disk_cache.h"
#include "client/disk/download_tasks.h"

namespace social {

namespace {

constexpr int kTimeoutMs = 4000;

bool isPicture(const std::string& bytes, unsigned& width, unsigned& height) {
    return diskcache::rgbaSize(bytes, kMaxPictureSide, width, height);
}

}  // namespace

std::string fetch(const std::string& url, double maxAgeSeconds, std::stop_token stop) {
    return diskcache::get(
        url, maxAgeSeconds, kTimeoutMs, diskcache::rgbaBytes(kMaxPictureSide),
        [](const std::string& body) {
            unsigned width = 0, height = 0;
            return isPicture(body, width, height);
        },
        std::move(stop));
}

std::future<std::string> startFetch(std::string url, double maxAgeSeconds, std::stop_token stop) {
    return downloads::start<std::string>(
        [url = std::move(url), maxAgeSeconds, stop = std::move(stop)] { return fetch(url, maxAgeSeconds, stop); });
}

bool finished(const std::future<std::string>& download) {
    return download.valid() && download.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

std::uint32_t upload(const std::string& bytes) {
    unsigned width = 0, height = 0;
    if (!isPicture(bytes, width, height)) return 0;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, bytes.data() + 4);
    return texture;
}

}  // namespace social

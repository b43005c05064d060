/*
 * Fetches a picture's bytes through the disk cache and later turns them into a texture, with one
 * size check applied at both ends, so a downloaded body and an upload are held to the same limit.
 */
#include "client/hud/pictures.h"

#include <chrono>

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
    // The task owns its url and stop token, moved into the lambda, so it does not depend on the
    // caller's variables while it runs.
    return downloads::start<std::string>(
        [url = std::move(url), maxAgeSeconds, stop = std::move(stop)] { return fetch(url, maxAgeSeconds, stop); });
}

bool finished(const std::future<std::string>& download) {
    // valid() must come first: waiting on a future without a shared state is undefined.
    return download.valid() && download.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

gl::Texture upload(const std::string& bytes) {
    unsigned width = 0, height = 0;
    // Checked again because the string carries no separate size: this call also fills in width and
    // height.
    if (!isPicture(bytes, width, height)) return {};
    return gl::uploadTexture({gl::Channels::rgba, gl::Edges::clamp}, static_cast<int>(width),
                             static_cast<int>(height), bytes.data() + 4);
}

}  // namespace social

#pragma once
// The small ".rgba" pictures the overlays show (platform icon, headshots,
// purchase and loading-screen pictures): downloaded through the disk cache on
// a background task, turned into a texture on the main thread.
#include <cstddef>
#include <future>
#include <stop_token>
#include <string>

#include "client/draw/texture.h"

namespace social {

// Largest side of a picture the overlays accept.
constexpr unsigned kMaxPictureSide = 256;

// How many picture downloads started by server messages one owner keeps
// running at a time; the others wait for a free place.
constexpr std::size_t kMaxRunningDownloads = 8;

// The picture at url: a cached copy no older than maxAgeSeconds without the
// network, else a fresh download (4 s time-out for each wait, 16 s for the
// whole request) that is cached, else a stale cached copy; "" when no valid
// picture could be had. A download that stop ends counts as failed. Never
// throws for a network or file failure; runs on any thread.
std::string fetch(const std::string& url, double maxAgeSeconds, std::stop_token stop = {});

// Starts fetch(url, maxAgeSeconds, stop) on a thread of its own. When no
// thread can be had the download is over at once, with no picture.
std::future<std::string> startFetch(std::string url, double maxAgeSeconds, std::stop_token stop);

// Whether the download holds its result now; false when there is none.
// Never waits.
bool finished(const std::future<std::string>& download);

// A new 2D texture (linear filtering, clamped edges) holding the picture, or
// an empty handle and no texture when the bytes are not a picture of sides 1
// to 256. The texture stays bound and the unpack alignment stays 1. Main
// thread, with the OpenGL context current.
gl::Texture upload(const std::string& bytes);

}  // namespace social

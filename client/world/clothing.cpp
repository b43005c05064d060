/*
 * Keeps downloaded clothing pictures as textures and draws them over body meshes. Each frame
 * begins with Cache::pump, which advances the frame counter, takes in finished downloads and
 * evicts; want may then start downloads, and get stamps a picture with the current frame, which is
 * what protects it from eviction. Downloads run fetchPicture in tasks that see only copies of
 * their arguments, so the maps need no lock. The drawing half sorts each triangle by its normal
 * into one of six faces and maps its corners into that face's template rectangle.
 */
#include "client/world/clothing.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <SDL_opengl.h>

#include "client/disk/disk_cache.h"
#include "client/disk/download_tasks.h"

namespace clothing {

namespace {

constexpr double kMaxAgeSeconds = 3600;
constexpr int kTimeoutMs = 4000;
constexpr int kMaxFailures = 3;  // a fourth failure gives the item up
// Rectangles are divided by these and not by the picture's own size, so a picture at twice the
// template's resolution maps the same way.
constexpr double kTemplateWidth = 585, kTemplateHeight = 559;

// The row order must match the numbers faceOf returns, since draw uses them as the index.
constexpr std::array<Cell, 6> kTorso{{{231, 8, 128, 64},
                                      {231, 204, 128, 64},
                                      {231, 74, 128, 128},
                                      {427, 74, 128, 128},
                                      {165, 74, 64, 128},
                                      {361, 74, 64, 128}}};
constexpr std::array<Cell, 6> kRight{{{217, 289, 64, 64},
                                      {217, 485, 64, 64},
                                      {217, 355, 64, 128},
                                      {85, 355, 64, 128},
                                      {151, 355, 64, 128},
                                      {19, 355, 64, 128}}};
constexpr std::array<Cell, 6> kLeft{{{308, 289, 64, 64},
                                     {308, 485, 64, 64},
                                     {308, 355, 64, 128},
                                     {440, 355, 64, 128},
                                     {506, 355, 64, 128},
                                     {374, 355, 64, 128}}};

bool worn(Kind kind, const std::string& name) {
    switch (kind) {
    case Kind::Shirt: return name == "Torso" || name == "Left Arm" || name == "Right Arm";
    case Kind::Pants: return name == "Torso" || name == "Left Leg" || name == "Right Leg";
    case Kind::TShirt: return name == "Torso";
    }
    return false;
}

// The smallest and largest x, y and z of a mesh.
struct Bounds {
    float low[3], high[3];
};

// Cached by the table's address, with vertexCount read only the first time. The bounds start
// inside out so that the first vertex replaces both ends.
const Bounds& meshBounds(const float* data, int vertexCount) {
    static std::map<const float*, Bounds> boundsCache;
    const auto found = boundsCache.find(data);
    if (found != boundsCache.end()) return found->second;
    Bounds bounds{{1e9f, 1e9f, 1e9f}, {-1e9f, -1e9f, -1e9f}};
    for (int i = 0; i < vertexCount; ++i)
        for (int axis = 0; axis < 3; ++axis) {
            bounds.low[axis] = std::min(bounds.low[axis], data[i * 6 + axis]);
            bounds.high[axis] = std::max(bounds.high[axis], data[i * 6 + axis]);
        }
    return boundsCache.emplace(data, bounds).first->second;
}

double unit(double value) {
    // Written as a negation so that NaN also becomes 0.
    if (!(value > 0)) return 0;
    return value > 1 ? 1 : value;
}

// Where a face's corner (xn, yn, zn in the mesh's bounds, 0..1) lies on the
// face, as (s, t) from 0 to 1.
std::array<double, 2> onFace(int face, double xn, double yn, double zn) {
    // s runs left to right and t top to bottom for a viewer outside the mesh, which is why x is
    // mirrored on the -Z side and not on +Z. The top face has its t = 1 edge, and the bottom face
    // its t = 0 edge, along the front.
    switch (face) {
    case 0: return {1 - xn, 1 - zn};
    case 1: return {1 - xn, zn};
    case 2: return {1 - xn, 1 - yn};
    case 3: return {xn, 1 - yn};
    case 4: return {1 - zn, 1 - yn};
    default: return {zn, 1 - yn};
    }
}

}  // namespace

int faceOf(float nx, float ny, float nz) {
    const float ax = std::abs(nx), ay = std::abs(ny), az = std::abs(nz);
    // A zero normal passes this test too and counts as face 1.
    if (ay >= ax && ay >= az) return ny > 0 ? 0 : 1;
    if (az >= ax) return nz < 0 ? 2 : 3;
    return nx > 0 ? 4 : 5;
}

std::array<double, 2> textureCoordinate(Kind kind, const Cell& cell, int face, float xn, float yn, float zn) {
    if (kind == Kind::TShirt) return {unit(1 - double{xn}), 1 - unit(1 - double{yn})};
    const std::array<double, 2> st = onFace(face, xn, yn, zn);
    // The middle of the torso's front gives (231 + 64) / 585 = 0.504 and 1 - (74 + 64) / 559 =
    // 0.753. The second value is flipped because template rows count from the top and texture rows
    // from the bottom.
    return {(cell.x + unit(st[0]) * cell.width) / kTemplateWidth,
            1 - (cell.y + unit(st[1]) * cell.height) / kTemplateHeight};
}

const std::array<Cell, 6>& cells(const std::string& name) {
    if (name == "Torso") return kTorso;
    if (name == "Right Arm" || name == "Right Leg") return kRight;
    return kLeft;
}

std::string fetchPicture(const std::string& api, unsigned id, std::stop_token stop) {
    try {
        const std::string url = api + "/items/" + std::to_string(id) + "/clothing";
        return diskcache::get(
            url, kMaxAgeSeconds, kTimeoutMs, diskcache::rgbaBytes(kMaxPictureSide),
            [](const std::string& body) {
                unsigned width = 0, height = 0;
                return diskcache::rgbaSize(body, kMaxPictureSide, width, height);
            },
            std::move(stop));
    } catch (...) {
        // Whatever went wrong (memory included) is a failed download.
        return {};
    }
}

bool wornOn(const std::string& partName) {
    return partName == "Torso" || partName == "Left Arm" || partName == "Right Arm" || partName == "Left Leg" ||
           partName == "Right Leg";
}

void Cache::want(const std::string& api, unsigned id) {
    if (id == 0 || api.empty()) return;
    if (textures_.contains(id) || pending_.contains(id)) return;
    // The lookup adds a zero count for an id not met before.
    if (attempts_[id] > kMaxFailures) return;
    if (pending_.size() >= kMaxDownloads) return;
    if (full()) {
        // Only a picture that has gone out of view can make room for it.
        if (unusedAtPump_ == 0) return;
        // Each start spends one evictable picture: with two unused, at most two downloads begin
        // this frame while the cache is full. Without the count, several requests would rely on
        // the same picture making room.
        --unusedAtPump_;
    }
    pending_.emplace(id,
                     downloads::start<std::string>([api, id, stop = stop_] { return fetchPicture(api, id, stop); }));
}

// Downloads in flight count as pictures but not as bytes, their size being unknown until they
// arrive. Reaching a limit is full here, while pump evicts only beyond it, so a cache exactly at
// its limit loses nothing until a new picture lands.
bool Cache::full() const {
    return textures_.size() + pending_.size() >= limits_.pictures || heldBytes_ >= limits_.bytes;
}

void Cache::pump() {
    // Advancing first makes inUse look back one frame: a picture drawn in frame 7 is still in use
    // in frame 8 and free to go in frame 9.
    ++frame_;
    for (auto it = pending_.begin(); it != pending_.end();) {
        // A zero wait only polls, so a slow download never holds up the frame.
        if (it->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++it;
            continue;
        }
        // The id is copied out because the erase below destroys its map entry.
        const unsigned id = it->first;
        const std::string picture = it->second.get();
        it = pending_.erase(it);
        unsigned width = 0, height = 0;
        if (!diskcache::rgbaSize(picture, kMaxPictureSide, width, height)) {
            ++attempts_[id];
            continue;
        }
        // The largest picture, 1024 x 1024, takes 4 MiB.
        const std::size_t bytes = std::size_t{width} * height * 4;
        // The pixels start after the first four bytes. The current frame is stored as the last
        // drawn one, or the eviction below could drop the picture before it is ever shown. want
        // refuses ids already held, so no entry is overwritten and heldBytes_ stays exact.
        textures_[id] = {gl::uploadTexture({gl::Channels::rgba, gl::Edges::clamp}, static_cast<int>(width),
                                           static_cast<int>(height), picture.data() + 4),
                         bytes, frame_};
        heldBytes_ += bytes;
    }
    while (textures_.size() > limits_.pictures || heldBytes_ > limits_.bytes)
        if (!dropOldestUnused()) break;  // what is left is all in view
    // Counted after the evictions and set afresh each frame, so an unspent allowance does not
    // carry over.
    unusedAtPump_ = static_cast<std::size_t>(
        std::count_if(textures_.begin(), textures_.end(), [&](const auto& entry) { return !inUse(entry.second); }));
}

bool Cache::dropOldestUnused() {
    auto oldest = textures_.end();
    for (auto it = textures_.begin(); it != textures_.end(); ++it)
        if (!inUse(it->second) && (oldest == textures_.end() || it->second.lastDrawn < oldest->second.lastDrawn))
            oldest = it;
    if (oldest == textures_.end()) return false;
    // The bytes must be read before the erase destroys the entry.
    heldBytes_ -= oldest->second.bytes;
    textures_.erase(oldest);
    return true;
}

// The reference lasts until pump evicts the picture, so it should not be kept across frames.
const gl::Texture& Cache::get(unsigned id) const {
    static const gl::Texture none;
    const auto found = textures_.find(id);
    if (found == textures_.end()) return none;
    found->second.lastDrawn = frame_;
    return found->second.texture;
}

int Cache::failures(unsigned id) const {
    const auto found = attempts_.find(id);
    return found == attempts_.end() ? 0 : found->second;
}

void draw(const std::string& name, Kind kind, const gl::Texture& texture, const float* data, int vertexCount,
          const float* meshSize, const double* partSize) {
    if (!texture || !worn(kind, name)) return;
    const Bounds& bounds = meshBounds(data, vertexCount);
    const double scale[3] = {partSize[0] / meshSize[0], partSize[1] / meshSize[1], partSize[2] / meshSize[2]};
    const std::array<Cell, 6>& faceCells = cells(name);

    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture.id());
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.02f);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // The layers lie on the same surface as the body, so each is pulled nearer in depth: pants,
    // then shirt, then t-shirt, which keeps their order on a torso wearing all three.
    glPolygonOffset(kind == Kind::Pants ? -1.0f : kind == Kind::Shirt ? -2.0f : -3.0f, -1.0f);
    glColor4d(1, 1, 1, 1);
    glBegin(GL_TRIANGLES);
    for (int i = 0; i + 2 < vertexCount; i += 3) {
        const float* first = data + i * 6;
        // One face for the whole triangle keeps its three corners in the same rectangle, even on a
        // chamfer.
        const int face = faceOf(first[3], first[4], first[5]);
        if (kind == Kind::TShirt && face != 2) continue;
        const Cell& cell = faceCells[static_cast<std::size_t>(face)];
        for (int k = i; k < i + 3; ++k) {
            const float* v = data + k * 6;
            float n[3];
            for (int axis = 0; axis < 3; ++axis) {
                const float span = bounds.high[axis] - bounds.low[axis];
                // The floor on the span avoids dividing by zero on a flat mesh. Positions are
                // taken before scaling, so the picture stretches with the part.
                n[axis] = (v[axis] - bounds.low[axis]) / (span > 0.000001f ? span : 0.000001f);
            }
            const std::array<double, 2> uv = textureCoordinate(kind, cell, face, n[0], n[1], n[2]);
            glTexCoord2d(uv[0], uv[1]);
            glNormal3f(v[3], v[4], v[5]);
            glVertex3d(v[0] * scale[0], v[1] * scale[1], v[2] * scale[2]);
        }
    }
    glEnd();
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
}

}  // namespace clothing

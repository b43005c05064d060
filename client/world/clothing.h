#pragma once
// Clothing: shirts, pants and t-shirts that characters wear, each one picture
// in a fixed 585 x 559 template, downloaded as a ".rgba" picture through the
// disk cache and laid over the built-in torso and limb meshes, every face of
// a mesh taking its own rectangle of the template.
#include <array>
#include <cstdint>
#include <future>
#include <map>
#include <stop_token>
#include <string>
#include <utility>

#include "client/draw/texture.h"

namespace clothing {

// The kind of an item, with the snapshot key that names it.
enum class Kind { Shirt = 0, Pants = 1, TShirt = 2 };  // "sh", "pa", "ts"

// Largest side of a clothing picture, in pixels.
constexpr unsigned kMaxPictureSide = 1024;

// Most clothing downloads in flight at once: snapshots decide how many items
// are in view, so the others wait for a free place.
constexpr std::size_t kMaxDownloads = 6;

// How much the session keeps as clothing textures: at most so many pictures
// (downloads in flight counted) and so many bytes of pixels, which the
// downloads in flight may pass by what they bring (at most kMaxDownloads
// pictures). Past either, the pictures that were not drawn in the last frame
// make room, the one drawn longest ago first; a picture drawn in the last
// frame is never dropped, and while every kept picture is in use no new
// download starts, so what shows stays dressed and nothing is fetched again.
struct Limits {
    std::size_t pictures = 1024;
    std::size_t bytes = std::size_t{320} << 20;  // 80 of the largest pictures, 250 of the template's size
};

// Whether clothing is drawn on a body part of this name: "Torso" and the
// four limbs.
bool wornOn(const std::string& partName);

// A rectangle of the template, in template pixels.
struct Cell {
    int x, y, width, height;
};

// The six rectangles of a body part, by face: +Y, -Y, -Z, +Z, +X, -X. The
// torso's for "Torso", the right limbs' for "Right Arm" and "Right Leg", the
// left limbs' for every other name.
const std::array<Cell, 6>& cells(const std::string& name);

// The face of a mesh triangle, by the normal of its first vertex: 0 +Y,
// 1 -Y, 2 -Z, 3 +Z, 4 +X, 5 -X (the dominant axis; y wins ties, then z).
int faceOf(float nx, float ny, float nz);

// The texture coordinate of a corner of a face whose position within the
// mesh's bounds is (xn, yn, zn), each 0..1: on the face's cell of the
// template for a shirt or pants, across the whole picture for a t-shirt
// (whose faces other than -Z are not drawn). Coordinate 0 in the second
// direction is the picture's first stored row.
std::array<double, 2> textureCoordinate(Kind kind, const Cell& cell, int face, float xn, float yn, float zn);

// The session's clothing pictures by item id. Main thread only; its download
// tasks share nothing with it but their futures and the disk cache.
class Cache {
public:
    // Its downloads end early, failed, once stop is requested.
    explicit Cache(std::stop_token stop = {}, Limits limits = {}) : stop_(std::move(stop)), limits_(limits) {}
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;
    // Waits for downloads still running, and deletes the textures: main
    // thread, with the OpenGL context current.
    ~Cache() = default;

    // Asks for the item's picture: starts its download unless it is id 0,
    // the API base is empty, the item is here or downloading, it has failed
    // four times, kMaxDownloads are running, or the limits are reached and
    // every kept picture is in use (it is asked again in a later frame). A
    // thread that cannot start is a failed download. Cheap for known items;
    // called every frame for the items that would show.
    void want(const std::string& api, unsigned id);
    // Starts a frame: takes in the finished downloads (a valid picture
    // becomes a texture, counted as drawn in this frame; anything else is a
    // failure), then drops pictures not drawn in the last frame while the
    // limits are passed. Needs the OpenGL context current.
    void pump();
    // The item's texture, or an empty one when there is none (yet). Counts
    // as the picture being drawn in this frame.
    const gl::Texture& get(unsigned id) const;

    // Failed downloads of the item so far.
    int failures(unsigned id) const;
    // Downloads in flight, pictures held as textures and their pixel bytes.
    std::size_t downloading() const { return pending_.size(); }
    std::size_t held() const { return textures_.size(); }
    std::size_t heldBytes() const { return heldBytes_; }

private:
    struct Held {
        gl::Texture texture;
        std::size_t bytes = 0;
        mutable std::uint64_t lastDrawn = 0;  // the frame in which get last gave it
    };
    bool inUse(const Held& held) const { return held.lastDrawn + 1 >= frame_; }
    bool full() const;
    // Drops the picture drawn longest ago that is not in use; false when
    // every picture is in use.
    bool dropOldestUnused();

    std::stop_token stop_;
    Limits limits_;
    std::map<unsigned, Held> textures_;
    std::map<unsigned, std::future<std::string>> pending_;
    std::map<unsigned, int> attempts_;
    std::size_t heldBytes_ = 0;
    std::uint64_t frame_ = 1;         // counted by pump
    std::size_t unusedAtPump_ = 0;    // pictures not in use when this frame began, not yet made room of
};

// The item's picture ("/items/<id>/clothing" under the API base), fetched
// through the disk cache: the whole ".rgba" data, or "" when nothing usable
// came or stop ended the download. Blocking, for a download task; never
// throws.
std::string fetchPicture(const std::string& api, unsigned id, std::stop_token stop = {});

// Draws one clothing layer over one body part: the built-in mesh `data` of
// vertexCount vertices (x, y, z, nx, ny, nz), modelled at meshSize and
// stretched to partSize, in the current transform. Nothing when the texture
// is none or the kind is not worn on that body part ("Torso", the arms for a
// shirt, the legs for pants, only the torso's front for a t-shirt).
void draw(const std::string& name, Kind kind, const gl::Texture& texture, const float* data, int vertexCount,
          const float* meshSize, const double* partSize);

}  // namespace clothing

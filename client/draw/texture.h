#pragma once
// An OpenGL 2D texture owned by one value, and the one way the client makes a
// texture from pixels in memory. Every texture the client draws with is made
// by uploadTexture and deleted by the handle that holds it.
#include <cstdint>

namespace gl {

// The channels of each pixel, one byte each, as they are handed over and as
// the texture keeps them.
enum class Channels { alpha, rgb, rgba };

// What texture coordinates beyond 0..1 show, and what filtering at an edge
// blends in: the picture again from its opposite edge (OpenGL's default), or
// the transparent black border (GL_CLAMP), for pictures shown once.
enum class Edges { repeat, clamp };

// What differs between the client's textures; all of them filter linearly.
struct TextureFormat {
    Channels channels = Channels::rgba;
    Edges edges = Edges::repeat;
};

// Owns one texture name and deletes it when destroyed or given another.
// Moving leaves the source empty; an empty handle (name 0) deletes nothing
// and needs no OpenGL context, so records holding one may be made and
// dropped on any thread. A handle that holds a texture must go on the main
// thread while the context that made it is current.
class Texture {
public:
    Texture() = default;
    Texture(Texture&& other) noexcept;
    Texture& operator=(Texture&& other) noexcept;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    ~Texture();

    // The OpenGL name to bind; 0 when the handle holds none.
    std::uint32_t id() const { return name_; }
    explicit operator bool() const { return name_ != 0; }

private:
    friend Texture uploadTexture(TextureFormat format, int width, int height, const void* pixels);
    explicit Texture(std::uint32_t name) : name_(name) {}

    std::uint32_t name_ = 0;
};

// A new texture of width x height pixels in the format's channels, read from
// pixels row after row with no padding between rows (the first row becomes
// texture coordinate t = 0), filtered linearly both ways. The texture stays
// bound and the unpack alignment stays 1. Main thread, with the OpenGL
// context current.
Texture uploadTexture(TextureFormat format, int width, int height, const void* pixels);

}  // namespace gl

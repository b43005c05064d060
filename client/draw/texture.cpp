/*
 * Turns a block of pixels into a linearly filtered OpenGL texture whose name passes to a move-only
 * handle. Moves leave 0 behind, so one name is never deleted by two handles.
 */
#include "client/draw/texture.h"

#include <utility>

#include <SDL_opengl.h>

namespace gl {

namespace {

GLenum pixelFormat(Channels channels) {
    switch (channels) {
    case Channels::alpha: return GL_ALPHA;
    case Channels::rgb: return GL_RGB;
    case Channels::rgba: return GL_RGBA;
    }
    return GL_RGBA;
}

GLint wrapMode(Edges edges) {
    return edges == Edges::clamp ? GL_CLAMP : GL_REPEAT;
}

}  // namespace

Texture::Texture(Texture&& other) noexcept : name_(std::exchange(other.name_, 0)) {}

Texture& Texture::operator=(Texture&& other) noexcept {
    if (this != &other) {
        // The temporary takes the old name and deletes it at the closing brace, after the new one
        // is in place.
        Texture old(std::move(*this));
        name_ = std::exchange(other.name_, 0);
    }
    return *this;
}

Texture::~Texture() {
    if (name_ != 0) glDeleteTextures(1, &name_);
}

Texture uploadTexture(TextureFormat format, int width, int height, const void* pixels) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // OpenGL's default minifying filter expects mipmaps; with level 0 alone the texture would be
    // incomplete and not sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapMode(format.edges));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapMode(format.edges));
    // With the default alignment of 4, a 5-pixel rgb row of 15 bytes would be read as 16 and skew
    // the rows after it.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLenum channels = pixelFormat(format.channels);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(channels), width, height, 0, channels, GL_UNSIGNED_BYTE,
                 pixels);
    return Texture(name);
}

}  // namespace gl

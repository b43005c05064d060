// The texture handle and the one upload: what each format makes, rows read
// without padding, and a texture deleted by the handle that holds it last.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <SDL_opengl.h>

#include "client/draw/texture.h"
#include "tests/support/gl_window.h"

namespace {

// Checks a texture handle and its upload against a real OpenGL context, asking OpenGL itself what
// state resulted. Each test gets a fresh hidden window, uploads through it, and then queries the
// bound texture or asks whether a texture name still exists. The queries name no texture, so they
// rely on the upload leaving its own bound. The window is a fixture member and so outlives the
// handles local to a test body, whose deletions need its context.
class TextureHandle : public testing::Test {
protected:
    // A fatal failure here makes googletest skip the test body, so no GL call runs without a
    // context.
    void SetUp() override { ASSERT_TRUE(window.ok()) << SDL_GetError(); }

    static gl::Texture onePixel() {
        const unsigned char white[4] = {255, 255, 255, 255};
        return gl::uploadTexture({}, 1, 1, white);
    }

    GlWindow window;
};

TEST_F(TextureHandle, EachFormatKeepsItsChannelsAndEdgesAndFiltersLinearly) {
    struct Case {
        gl::TextureFormat format;
        GLint internalFormat, wrap;
    };
    // The first three formats name no edges, which pins repeating as the default.
    const std::vector<Case> cases{{{gl::Channels::alpha}, GL_ALPHA, GL_REPEAT},
                                  {{gl::Channels::rgb}, GL_RGB, GL_REPEAT},
                                  {{gl::Channels::rgba}, GL_RGBA, GL_REPEAT},
                                  {{gl::Channels::rgba, gl::Edges::clamp}, GL_RGBA, GL_CLAMP}};
    // Sized for four channels, the widest case; the narrower formats read only the front of it.
    const std::vector<unsigned char> pixels(5 * 3 * 4, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.internalFormat);
        // Set anew for each case, since the previous upload left 1 and would hide one that sets
        // nothing.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        const gl::Texture texture = gl::uploadTexture(c.format, 5, 3, pixels.data());
        ASSERT_TRUE(texture);
        GLint bound = 0, alignment = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(static_cast<GLuint>(bound), texture.id()) << "left bound";
        EXPECT_EQ(alignment, 1);
        GLint width = 0, height = 0, internalFormat = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
        EXPECT_EQ(width, 5);
        EXPECT_EQ(height, 3);
        EXPECT_EQ(internalFormat, c.internalFormat);
        for (const GLenum parameter : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T}) {
            GLint wrap = 0;
            glGetTexParameteriv(GL_TEXTURE_2D, parameter, &wrap);
            EXPECT_EQ(wrap, c.wrap);
        }
        for (const GLenum parameter : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER}) {
            GLint filter = 0;
            glGetTexParameteriv(GL_TEXTURE_2D, parameter, &filter);
            EXPECT_EQ(filter, GL_LINEAR);
        }
    }
}

// Rows of 3 RGB pixels are 9 bytes long: read with the default alignment of
// 4, every row after the first would start 3 bytes late.
TEST_F(TextureHandle, RowsAreReadWithoutPadding) {
    std::vector<unsigned char> pixels;
    // The 18 bytes run from 0 to 170, all different, so a shifted row cannot compare equal.
    for (int i = 0; i < 3 * 2 * 3; ++i) pixels.push_back(static_cast<unsigned char>(10 * i));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const gl::Texture texture = gl::uploadTexture({gl::Channels::rgb}, 3, 2, pixels.data());
    std::vector<unsigned char> back(pixels.size());
    // Reading back pads rows too: at 4 the second row would start at byte 12 and run past the 18
    // bytes of the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, back.data());
    EXPECT_EQ(back, pixels);
}

TEST_F(TextureHandle, OnlyTheLastHolderDeletesTheTexture) {
    // Kept outside the block so the name can still be queried once both handles are gone.
    GLuint name = 0;
    {
        gl::Texture first = onePixel();
        name = first.id();
        ASSERT_TRUE(glIsTexture(name));
        gl::Texture second = std::move(first);
        EXPECT_FALSE(first) << "a moved-from handle is empty";
        EXPECT_EQ(first.id(), 0u);
        EXPECT_EQ(second.id(), name);
        first = std::move(second);  // back again
        EXPECT_FALSE(second);
        EXPECT_TRUE(glIsTexture(name)) << "moving deletes nothing";
    }
    EXPECT_FALSE(glIsTexture(name)) << "deleted when the holder went";
}

TEST_F(TextureHandle, TakingAnotherTextureDeletesTheOneHeld) {
    gl::Texture held = onePixel();
    const GLuint old = held.id();
    // Made while the first texture still exists, so the two names differ and each can be checked
    // alone.
    gl::Texture other = onePixel();
    const GLuint kept = other.id();
    held = std::move(other);
    EXPECT_FALSE(glIsTexture(old));
    EXPECT_EQ(held.id(), kept);
    EXPECT_TRUE(glIsTexture(kept));
    held = {};
    EXPECT_FALSE(glIsTexture(kept)) << "an empty handle given in its place";
}

}  // namespace

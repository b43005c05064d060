// Picture downloads through the disk cache and their textures.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <SDL_opengl.h>

#include "client/disk/disk_cache.h"
#include "client/hud/pictures.h"
#include "tests/client/hud/pictures_fixture.h"
#include "tests/support/gl_window.h"

namespace {

namespace fs = std::filesystem;
using zantest::answer;
using zantest::httpText;
using zantest::LoopbackServer;

// Checks how downloaded pictures pass through the disk cache and become OpenGL textures. The fetch
// tests plant a cache entry by writing its file and moving the modification time back by the given
// seconds. A loopback server then hands out its listed answers in order, so the fetch calls must
// follow that order. The upload test needs a window for its GL context, but no server.
void storeAged(const std::string& url, const std::string& content, double age) {
    const std::string path = diskcache::entryPath(hudtest::cacheFolder(), url);
    writeFile(path, content);
    fs::last_write_time(path, fs::file_time_type::clock::now() -
                                  std::chrono::duration_cast<fs::file_time_type::duration>(
                                      std::chrono::duration<double>(age)));
}

TEST(PictureFetch, FreshCopyAnswersWithoutTheNetworkAndStaleOneOnlyWhenTheDownloadFails) {
    LoopbackServer server({answer(httpText(500, "")), answer(httpText(200, hudtest::picture(2, 1, 9)))});
    const std::string url = hudtest::uniqueUrl(server);
    const std::string cached = hudtest::picture(1, 1, 5);
    storeAged(url, cached, 299);
    EXPECT_EQ(social::fetch(url, 300), cached);
    EXPECT_EQ(server.requests().size(), 0u);

    // At 301 s the copy is past the 300 s limit, so this fetch reaches the server. The failed
    // download does not renew the copy, so the next call asks again and gets the 2 x 1 picture.
    storeAged(url, cached, 301);
    EXPECT_EQ(social::fetch(url, 300), cached);  // the 500 answer
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(social::fetch(url, 300), hudtest::picture(2, 1, 9));
    EXPECT_EQ(readFile(diskcache::entryPath(hudtest::cacheFolder(), url)), hudtest::picture(2, 1, 9));
}

TEST(PictureFetch, PicturesWiderThan256AreNeitherCachedNorReturned) {
    LoopbackServer server({answer(httpText(200, hudtest::picture(257, 1, 1))),
                           answer(httpText(200, hudtest::picture(257, 1, 1))), answer(httpText(404, ""))});
    const std::string url = hudtest::uniqueUrl(server);
    EXPECT_EQ(social::fetch(url, 300), "");
    EXPECT_FALSE(fs::exists(diskcache::entryPath(hudtest::cacheFolder(), url)));
    // With an old copy in place, the second 257-wide answer counts as a failed download and the
    // copy is returned.
    storeAged(url, hudtest::picture(1, 1, 3), 1000);
    EXPECT_EQ(social::fetch(url, 300), hudtest::picture(1, 1, 3));
    const std::string missing = hudtest::uniqueUrl(server);
    EXPECT_EQ(social::fetch(missing, 300), "");
}

class PictureUpload : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gl.ok()) << SDL_GetError(); }
    GlWindow gl;
};

TEST_F(PictureUpload, OnlyExactPicturesOfSides1To256BecomeTextures) {
    struct Case {
        std::string bytes;
        int width, height;  // 0: no texture
    };
    const std::string one = hudtest::picture(1, 1, 7);
    // A picture is 4 header bytes plus 4 per pixel, so 1 x 1 takes 8 bytes, and 7 or 9 are
    // refused. The 0 x 1 header has the exact length for its sides, so only the zero width can
    // rule it out; its explicit length keeps the NUL bytes.
    const std::vector<Case> cases{{"", 0, 0},
                                  {one, 1, 1},
                                  {one.substr(0, 7), 0, 0},
                                  {one + "x", 0, 0},
                                  {hudtest::picture(256, 1, 2), 256, 1},
                                  {hudtest::picture(3, 2, 2), 3, 2},
                                  {std::string("\0\0\0\1", 4), 0, 0},
                                  {hudtest::picture(257, 1, 2), 0, 0}};
    for (const Case& c : cases) {
        // The byte counts all differ, so the size identifies the failing case.
        SCOPED_TRACE(c.bytes.size());
        const gl::Texture texture = social::upload(c.bytes);
        if (c.width == 0) {
            EXPECT_EQ(texture.id(), 0u);
            continue;
        }
        ASSERT_NE(texture.id(), 0u);
        GLint width = 0, height = 0, alignment = 0;
        // These queries read the currently bound texture, so they rely on upload leaving its
        // texture bound.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(alignment, 1);
    }
}

}  // namespace

// The clothing pictures a session keeps as textures within its limits: a
// picture drawn in the last frame is never dropped, no download starts while
// every kept picture is in use, and pictures gone out of view make room for
// the ones that came into it, so what shows stays dressed and steady.
#include <gtest/gtest.h>

#include <SDL_opengl.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "client/world/clothing.h"
#include "tests/support/child_process.h"
#include "tests/support/gl_window.h"
#include "tests/support/loopback_server.h"

namespace {

// A cache folder of this test's own, before anything asks for it, and a web
// API that answers every clothing item with a 1 x 1 white picture.
class ClothingPictures : public testing::Test {
protected:
    void SetUp() override {
        static TempFolder data;
        setenv("XDG_DATA_HOME", data.path().c_str(), 1);
        ASSERT_TRUE(gl.ok()) << SDL_GetError();
    }

    // One frame as the session runs it: the cache's pump, the requests for
    // the items in view, then the world pass drawing each of them.
    void frame(clothing::Cache& cache, const std::vector<unsigned>& inView) {
        cache.pump();
        for (unsigned id : inView) cache.want(api, id);
        for (unsigned id : inView) cache.get(id);
    }

    // Frames until no download has run for three frames in a row (at most
    // 10 s); true when that came. A picture goes out of use one frame after
    // it was last drawn, so the wait is longer than that.
    bool settle(clothing::Cache& cache, const std::vector<unsigned>& inView) {
        int quiet = 0;
        for (int i = 0; i < 1000 && quiet < 3; ++i) {
            frame(cache, inView);
            quiet = cache.downloading() == 0 ? quiet + 1 : 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return quiet == 3;
    }

    std::size_t requests() const { return server.requests().size(); }

    // The texture of each item in view that has one.
    static std::map<unsigned, unsigned> shown(const clothing::Cache& cache, const std::vector<unsigned>& inView) {
        std::map<unsigned, unsigned> textures;
        for (unsigned id : inView)
            if (const unsigned texture = cache.get(id).id()) textures[id] = texture;
        return textures;
    }

    GlWindow gl;
    zantest::LoopbackServer server{[](const std::string&) {
        return zantest::answer(zantest::httpText(200, std::string{0, 1, 0, 1, '\xff', '\xff', '\xff', '\xff'}));
    }};
    const std::string api = server.url("");
};

TEST_F(ClothingPictures, WhatShowsStaysAndNothingIsFetchedAgain) {
    clothing::Cache cache({}, {4, std::size_t{1} << 30});
    const std::vector<unsigned> crowd{1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(settle(cache, crowd));
    const std::map<unsigned, unsigned> first = shown(cache, crowd);
    EXPECT_EQ(first.size(), 4u);
    const std::size_t fetched = requests();
    EXPECT_EQ(fetched, 4u);

    // Every kept picture is drawn each frame: none is dropped, none fetched.
    for (int i = 0; i < 50; ++i) frame(cache, crowd);
    EXPECT_EQ(cache.downloading(), 0u);
    EXPECT_EQ(requests(), fetched);
    EXPECT_EQ(shown(cache, crowd), first);
    for (const auto& [id, texture] : first) EXPECT_EQ(glIsTexture(texture), GL_TRUE) << id;
}

TEST_F(ClothingPictures, PicturesGoneOutOfViewMakeRoomForThoseInView) {
    clothing::Cache cache({}, {4, std::size_t{1} << 30});
    ASSERT_TRUE(settle(cache, {1, 2, 3, 4}));
    const unsigned stays = cache.get(3).id(), goes = cache.get(1).id();

    // 1 and 2 go out of view, 5 and 6 come in: they take the places of the
    // two no longer drawn, and 3 and 4, still drawn, stay.
    const std::vector<unsigned> moved{3, 4, 5, 6};
    ASSERT_TRUE(settle(cache, moved));
    frame(cache, moved);
    EXPECT_EQ(shown(cache, moved).size(), 4u);
    EXPECT_EQ(cache.held(), 4u);
    EXPECT_EQ(cache.get(3).id(), stays);
    EXPECT_EQ(glIsTexture(goes), GL_FALSE);
    EXPECT_EQ(requests(), 6u);
    EXPECT_EQ(cache.failures(1), 0);
}

TEST_F(ClothingPictures, ByteLimitStopsDownloadsOnceEveryKeptPictureIsInUse) {
    // Room for three 1 x 1 pictures: the downloads in flight when the limit
    // is reached bring more than that, and all of them stay while drawn.
    clothing::Cache cache({}, {100, 3 * 4});
    const std::vector<unsigned> crowd{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ASSERT_TRUE(settle(cache, crowd));
    const std::size_t kept = cache.held();
    EXPECT_GE(kept, 3u);
    EXPECT_LE(kept, 2 + clothing::kMaxDownloads);
    EXPECT_EQ(cache.heldBytes(), kept * 4);
    const std::size_t fetched = requests();
    for (int i = 0; i < 50; ++i) frame(cache, crowd);
    EXPECT_EQ(requests(), fetched);
    EXPECT_EQ(cache.held(), kept);

    // Out of view, they are dropped down to the limit as others come in.
    const std::vector<unsigned> others{21, 22};
    ASSERT_TRUE(settle(cache, others));
    frame(cache, others);
    EXPECT_EQ(shown(cache, others).size(), 2u);
    EXPECT_LE(cache.heldBytes(), 3u * 4);
}

}  // namespace

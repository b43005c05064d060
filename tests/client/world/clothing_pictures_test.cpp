// The clothing pictures a session keeps as textures: the 64 drawn last, the
// others dropped with their textures and fetched again when needed.
#include <gtest/gtest.h>

#include <SDL_opengl.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "client/world/clothing.h"
#include "tests/support/child_process.h"
#include "tests/support/gl_window.h"
#include "tests/support/loopback_server.h"

namespace {

// Pumps the cache until condition holds (at most 10 s); true when it did.
bool pumpUntil(clothing::Cache& cache, const std::function<bool()>& condition) {
    for (int frame = 0; frame < 1000; ++frame) {
        cache.pump();
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(ClothingPictures, OnlyTheSixtyFourDrawnLastAreKept) {
    // A cache folder of this test's own, before anything asks for it.
    static TempFolder data;
    setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    GlWindow gl;
    ASSERT_TRUE(gl.ok()) << SDL_GetError();
    const std::string white{0, 1, 0, 1, '\xff', '\xff', '\xff', '\xff'};
    zantest::LoopbackServer server(
        [&](const std::string&) { return zantest::answer(zantest::httpText(200, white)); });
    const std::string api = server.url("");

    clothing::Cache cache;
    const auto wantAll = [&](unsigned last) {
        for (unsigned id = 1; id <= last; ++id) cache.want(api, id);
    };
    ASSERT_TRUE(pumpUntil(cache, [&] {
        wantAll(clothing::kMaxPictures);
        return cache.held() == clothing::kMaxPictures;
    }));
    // Drawn from the last to the first: item 64 is the one drawn longest ago.
    for (unsigned id = clothing::kMaxPictures; id >= 1; --id) ASSERT_NE(cache.get(id).id(), 0u) << id;
    const unsigned oldest = cache.get(clothing::kMaxPictures).id();
    for (unsigned id = clothing::kMaxPictures - 1; id >= 1; --id) cache.get(id);

    cache.want(api, clothing::kMaxPictures + 1);
    ASSERT_TRUE(pumpUntil(cache, [&] { return cache.get(clothing::kMaxPictures + 1).id() != 0; }));
    EXPECT_EQ(cache.held(), clothing::kMaxPictures);
    EXPECT_EQ(cache.get(clothing::kMaxPictures).id(), 0u);
    EXPECT_EQ(glIsTexture(oldest), GL_FALSE);
    EXPECT_NE(cache.get(1).id(), 0u);

    // Needed again, it comes back, and no failure was counted.
    cache.want(api, clothing::kMaxPictures);
    EXPECT_EQ(cache.downloading(), 1u);
    EXPECT_TRUE(pumpUntil(cache, [&] { return cache.get(clothing::kMaxPictures).id() != 0; }));
    EXPECT_EQ(cache.failures(clothing::kMaxPictures), 0);
    EXPECT_EQ(cache.held(), clothing::kMaxPictures);
}

}  // namespace

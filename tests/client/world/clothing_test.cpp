// Where the clothing template lands on the built-in body meshes, and how
// many clothing downloads run, how they end and what a failed start is.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "client/asset_pump.h"
#include "client/disk/download_tasks.h"
#include "client/world/clothing.h"
#include "tests/support/loopback_server.h"

namespace {

using clothing::Kind;

TEST(Clothing, FaceFollowsTheDominantNormal) {
    EXPECT_EQ(clothing::faceOf(0, 1, 0), 0);
    EXPECT_EQ(clothing::faceOf(0, -1, 0), 1);
    EXPECT_EQ(clothing::faceOf(0, 0, -1), 2);
    EXPECT_EQ(clothing::faceOf(0, 0, 1), 3);
    EXPECT_EQ(clothing::faceOf(1, 0, 0), 4);
    EXPECT_EQ(clothing::faceOf(-1, 0, 0), 5);
    EXPECT_EQ(clothing::faceOf(0.7f, 0.7f, 0), 0);   // y wins a tie
    EXPECT_EQ(clothing::faceOf(0.7f, 0, -0.7f), 2);  // z wins over x
}

TEST(Clothing, CellsByBodyPart) {
    EXPECT_EQ(clothing::cells("Torso")[2].x, 231);
    EXPECT_EQ(clothing::cells("Right Arm")[3].x, 85);
    EXPECT_EQ(clothing::cells("Right Leg")[5].x, 19);
    EXPECT_EQ(clothing::cells("Left Arm")[4].x, 506);
    EXPECT_EQ(clothing::cells("Left Leg")[1].y, 485);
    EXPECT_EQ(&clothing::cells("torso"), &clothing::cells("Left Leg"));  // names are exact
}

TEST(Clothing, TextureCoordinatesOnTheTemplate) {
    // The torso's front (-Z) corner at its smallest x and y.
    const clothing::Cell& front = clothing::cells("Torso")[2];
    auto uv = clothing::textureCoordinate(Kind::Shirt, front, 2, 0, 0, 0);
    EXPECT_DOUBLE_EQ(uv[0], (231.0 + 128) / 585);
    EXPECT_DOUBLE_EQ(uv[1], 1 - (74.0 + 128) / 559);
    uv = clothing::textureCoordinate(Kind::TShirt, front, 2, 0, 0, 0);
    EXPECT_DOUBLE_EQ(uv[0], 1);
    EXPECT_DOUBLE_EQ(uv[1], 0);
    uv = clothing::textureCoordinate(Kind::TShirt, front, 2, 1, 1, 0.5f);
    EXPECT_DOUBLE_EQ(uv[0], 0);
    EXPECT_DOUBLE_EQ(uv[1], 1);

    // The top (+Y) of the left limb at its largest x and z.
    uv = clothing::textureCoordinate(Kind::Shirt, clothing::cells("Left Arm")[0], 0, 1, 1, 1);
    EXPECT_DOUBLE_EQ(uv[0], 308.0 / 585);
    EXPECT_DOUBLE_EQ(uv[1], 1 - 289.0 / 559);

    // The back (+Z) mirrors x; outside 0..1 is clamped.
    uv = clothing::textureCoordinate(Kind::Pants, clothing::cells("Torso")[3], 3, 1.5f, -0.5f, 1);
    EXPECT_DOUBLE_EQ(uv[0], (427.0 + 128) / 585);
    EXPECT_DOUBLE_EQ(uv[1], 1 - (74.0 + 128) / 559);
}

// A web API that takes the first connection and never answers it; later
// connections wait unanswered in its queue.
zantest::Reply silence() {
    zantest::Reply reply;
    reply.holdOpen = true;
    return reply;
}

TEST(ClothingCache, AtMostSixDownloadsRunAndStoppingEndsThemAtOnce) {
    zantest::LoopbackServer api({silence()});
    std::stop_source stop;
    auto cache = std::make_unique<clothing::Cache>(stop.get_token());
    for (unsigned id = 1; id <= 2000; ++id) cache->want(api.url(""), id);
    EXPECT_EQ(cache->downloading(), clothing::kMaxDownloads);
    cache->pump();
    EXPECT_EQ(cache->downloading(), clothing::kMaxDownloads);
    // Every wait of these downloads could last 4 s; the stop ends them all.
    const auto start = std::chrono::steady_clock::now();
    stop.request_stop();
    cache.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
}

TEST(ClothingCache, AThreadThatCannotStartIsAFailedDownload) {
    const std::string api = "http://127.0.0.1:" + std::to_string(zantest::closedLoopbackPort());
    clothing::Cache cache;
    downloads::failThreadStarts(true);
    cache.want(api, 5);
    downloads::failThreadStarts(false);
    cache.pump();
    EXPECT_EQ(cache.failures(5), 1);
    EXPECT_EQ(cache.downloading(), 0u);
    // Asked for again, as any failed item still in view is.
    cache.want(api, 5);
    EXPECT_EQ(cache.downloading(), 1u);
}

TEST(MeshJobs, AThreadThatCannotStartIsAFailedDownload) {
    const std::string api = "http://127.0.0.1:" + std::to_string(zantest::closedLoopbackPort());
    MeshAssets assets;
    clothing::Cache clothes;
    DrawPart part;
    part.mesh = 7;
    downloads::failThreadStarts(true);
    // Each frame collects the failure and starts the next download, which
    // fails too, until the fourth is given up and stored empty.
    for (int frame = 0; frame < 8 && !assets.meshes.contains(7); ++frame) pumpAssets(assets, clothes, {part}, api);
    downloads::failThreadStarts(false);
    ASSERT_TRUE(assets.meshes.contains(7));
    EXPECT_TRUE(assets.meshes.at(7).vertices.empty());
    EXPECT_TRUE(assets.jobs.empty());
}

}  // namespace

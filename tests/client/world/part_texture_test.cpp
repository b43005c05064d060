// The pixels of the part texture: the stud, its ring, the surface and the
// darker seam row and column.
#include <gtest/gtest.h>

#include "client/world/part_texture.h"

namespace {

int pixel(const std::vector<unsigned char>& pixels, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * kPartTextureSide + x) * 3;
    EXPECT_EQ(pixels[at], pixels[at + 1]);
    EXPECT_EQ(pixels[at], pixels[at + 2]);
    return pixels[at];
}

TEST(PartTexture, StudRingAndSurface) {
    const auto pixels = partTexturePixels();
    ASSERT_EQ(pixels.size(), 64u * 64u * 3u);
    EXPECT_EQ(pixel(pixels, 32, 32), 255);  // stud centre
    EXPECT_EQ(pixel(pixels, 1, 1), 209);    // surface
    EXPECT_EQ(pixel(pixels, 32, 12), 178);  // ring: d = 0.3047
    EXPECT_EQ(pixel(pixels, 32, 15), 255);  // stud edge: d = 0.2578
    EXPECT_EQ(pixel(pixels, 32, 63), 209);  // the last row is no seam
}

TEST(PartTexture, SeamRowAndColumnAreDarker) {
    const auto pixels = partTexturePixels();
    for (int i = 0; i < kPartTextureSide; ++i) {
        EXPECT_EQ(pixel(pixels, i, 0), 188) << "x " << i;
        EXPECT_EQ(pixel(pixels, 0, i), 188) << "y " << i;
    }
}

}  // namespace

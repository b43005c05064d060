// Both embedded faces are real TrueType fonts from which stb_truetype bakes
// glyphs.
#include <gtest/gtest.h>

#include <stb_truetype.h>

#include <algorithm>
#include <vector>

#include "client/draw/font_data.h"

namespace {

struct Face {
    const char* name;
    const unsigned char* bytes;
    std::size_t size;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Face. It
// makes failures show the face name instead of raw bytes.
void PrintTo(const Face& face, std::ostream* os) { *os << face.name; }

class FontBake : public testing::TestWithParam<Face> {};

TEST_P(FontBake, BakesEveryLatin1Glyph) {
    const Face& face = GetParam();
    // Stops before baking if the data is far too small, since the bake call takes no length and
    // cannot check it.
    ASSERT_GT(face.size, 100000u);
    std::vector<unsigned char> bitmap(512 * 512);
    stbtt_bakedchar glyphs[224];
    // Bakes codes 32 to 255, one byte per pixel.
    int result = stbtt_BakeFontBitmap(face.bytes, 0, 24.0f, bitmap.data(), 512, 512, 32, 224, glyphs);
    EXPECT_GT(result, 0) << "all 224 glyphs fit into the bitmap";
    // Slots count from the first baked code, so 'A' (65) is slot 33.
    const stbtt_bakedchar& a = glyphs['A' - 32];
    EXPECT_GT(a.x1, a.x0);
    EXPECT_GT(a.y1, a.y0);
    EXPECT_GT(a.xadvance, 5.0f);
    // The bitmap starts all zero, so a bright pixel proves that something was drawn.
    EXPECT_TRUE(std::any_of(bitmap.begin(), bitmap.end(), [](unsigned char c) { return c > 200; }));
}

INSTANTIATE_TEST_SUITE_P(
    EmbeddedFaces, FontBake,
    testing::Values(Face{"Regular", fontData::sourceSansRegular, fontData::sourceSansRegularSize},
                    Face{"Semibold", fontData::sourceSansSemibold, fontData::sourceSansSemiboldSize}),
    [](const testing::TestParamInfo<Face>& info) { return std::string(info.param.name); });

TEST(FontBake, FacesDiffer) {
    EXPECT_NE(fontData::sourceSansRegularSize, fontData::sourceSansSemiboldSize);
}

}  // namespace

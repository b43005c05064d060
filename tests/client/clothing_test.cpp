// Where the clothing template lands on the built-in body meshes.
#include <gtest/gtest.h>

#include "client/clothing.h"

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

}  // namespace

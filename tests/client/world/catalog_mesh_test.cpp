// The mesh text parser on good and broken files, and the download of an
// item's mesh and picture from a loopback web API.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "client/asset_pump.h"
#include "client/disk/disk_cache.h"
#include "client/world/catalog_mesh.h"
#include "tests/support/child_process.h"
#include "tests/support/loopback_server.h"

namespace {

using zantest::httpText;

struct Corner {
    float x, y, z, r, u, v;
};

// Flattens the parsed vertices into plain rows, in the order the parser emitted them, so a test
// can compare corners by index.
std::vector<Corner> corners(const CatalogMesh& mesh) {
    std::vector<Corner> out;
    for (const CatalogVertex& v : mesh.vertices) out.push_back({v.x, v.y, v.z, v.r, v.u, v.v});
    return out;
}

// Three positions and no face, 1 wide and 2 high. The closing newline matters, because the cases
// append their own lines straight after it.
const std::string kTriangle = "v 0 0 0\nv 1 0 0\nv 0 2 0\n";

TEST(ParseCatalogObj, TriangleIsCentredAndDividedByItsExtent) {
    // Four spellings of one face: counted from 1, counted back from the latest position (-3 is the
    // first of three), with texture and normal fields that lead nowhere, and without a final
    // newline.
    for (const std::string face : {"f 1 2 3\n", "f -3 -2 -1\n", "f 1/1/1 2//2 3/\n", "f 1 2 3"}) {
        SCOPED_TRACE(face);
        const CatalogMesh mesh = parseCatalogObj(kTriangle + face);
        ASSERT_EQ(mesh.vertices.size(), 3u);
        const std::vector<Corner> got = corners(mesh);
        // The bounding box is 1 x 2 x 0 with its centre at (0.5, 1, 0), and its longest side is 2.
        // So (0, 0, 0) becomes ((0 - 0.5) / 2, (0 - 1) / 2, 0) = (-0.25, -0.5, 0). One divisor
        // serves all axes, which keeps the proportions.
        const float expected[3][3] = {{-0.25f, -0.5f, 0}, {0.25f, -0.5f, 0}, {-0.25f, 0.5f, 0}};
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(got[i].x, expected[i][0]);
            EXPECT_FLOAT_EQ(got[i].y, expected[i][1]);
            EXPECT_FLOAT_EQ(got[i].z, expected[i][2]);
            // A red of -1 marks a corner without a colour of its own, since 0 is a valid red.
            EXPECT_EQ(mesh.vertices[i].r, -1);
            EXPECT_EQ(mesh.vertices[i].g, 0);
        }
        EXPECT_FALSE(mesh.hasUV);
        EXPECT_TRUE(mesh.pixels.empty());
        EXPECT_EQ(mesh.texture.id(), 0u);
    }
}

TEST(ParseCatalogObj, GoodFiles) {
    struct Case {
        const char* what;
        std::string text;
        // Expected corners after splitting into triangles, three per triangle, not the number of v
        // lines.
        std::size_t vertices;
    };
    // A face of n corners fans out into n - 2 triangles: four corners give 2 x 3 = 6 vertices,
    // five give 3 x 3 = 9, and two give none without spoiling the file. The flat mesh passes
    // although its points lie on one line, because its extent is 2 and not 0.
    const std::vector<Case> cases{
        {"quad as a fan of two", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n", 6},
        {"five corners", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv -1 1 0\nf 1 2 3 4 5\n", 9},
        {"two corners add nothing", kTriangle + "f 1 2\nf 1 2 3\n", 3},
        {"other tags ignored", "o thing\ng part\nvn 0 0 1\nusemtl red\n" + kTriangle + "s off\nf 1 2 3\n", 3},
        {"comments and blank lines", "# a mesh\n\n   \n" + kTriangle + "f 1 2 3 # one face\n", 3},
        {"carriage returns", "v 0 0 0\r\nv 1 0 0\r\nv 0 2 0\r\nf 1 2 3\r\n", 3},
        {"flat mesh", "v 0 0 0\nv 1 0 0\nv 2 0 0\nf 1 2 3\n", 3},
        {"exponents and signs", "v -1e0 +0 0.0\nv 1E-1 0 0\nv 0 .5 0\nf 1 2 3\n", 3},
        {"no faces at all", kTriangle, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parseCatalogObj(c.text).vertices.size(), c.vertices);
    }
}

TEST(ParseCatalogObj, BrokenFilesGiveTheEmptyMesh) {
    // One bad line discards the whole mesh, even when the other lines are good. 4294967299 is 2^32
    // + 3, so an index cut to 32 bits would wrongly pass as 3. A face may name only positions
    // already read, and points that all coincide leave an extent of 0 to divide by.
    const std::vector<std::pair<const char*, std::string>> cases{
        {"position index past the end", kTriangle + "f 1 2 4\n"},
        {"position index 0", kTriangle + "f 0 1 2\n"},
        {"negative index past the start", kTriangle + "f -4 1 2\n"},
        {"index with a sign and letters", kTriangle + "f 1 2 3x\n"},
        {"plus sign on an index", kTriangle + "f +1 2 3\n"},
        {"index beyond 32 bits", kTriangle + "f 1 2 4294967299\n"},
        {"empty position field", kTriangle + "f 1 /2 3\n"},
        {"face before its positions", "f 1 2 3\n" + kTriangle},
        {"v with two numbers", "v 0 0\nv 1 0 0\nv 0 2 0\nf 1 2 3\n"},
        {"v with a word", "v 0 zero 0\nv 1 0 0\nv 0 2 0\nf 1 2 3\n"},
        {"v with a number out of range", "v 0 1e99 0\nv 1 0 0\nv 0 2 0\nf 1 2 3\n"},
        {"v with nan", "v nan 0 0\nv 1 0 0\nv 0 2 0\nf 1 2 3\n"},
        {"v hidden by a comment", "v 0 0 # 0\nv 1 0 0\nv 0 2 0\nf 1 2 3\n"},
        {"vt with one number", "vt 0.5\n" + kTriangle + "f 1 2 3\n"},
        {"all on one point", "v 1 1 1\nv 1 1 1\nv 1 1 1\nf 1 2 3\n"},
        {"empty text", ""},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        const CatalogMesh mesh = parseCatalogObj(text);
        EXPECT_TRUE(mesh.vertices.empty());
        EXPECT_FALSE(mesh.hasUV);
    }
}

TEST(ParseCatalogObj, VertexColours) {
    // Colour needs all three numbers after the position. The third corner is black, which must
    // stay distinct from uncoloured, and the numbers behind its # must not count.
    const CatalogMesh coloured = parseCatalogObj("v 0 0 0 1 0.5 0.25\nv 1 0 0 0 0\nv 0 2 0 0 0 0 # 1 1 1\nf 1 2 3\n");
    ASSERT_EQ(coloured.vertices.size(), 3u);
    EXPECT_EQ(coloured.vertices[0].r, 1);
    EXPECT_EQ(coloured.vertices[0].g, 0.5f);
    EXPECT_EQ(coloured.vertices[0].b, 0.25f);
    EXPECT_EQ(coloured.vertices[1].r, -1);  // only two colour numbers
    EXPECT_EQ(coloured.vertices[2].r, 0);
}

TEST(ParseCatalogObj, TextureCoordinatesAreKeptPerCorner) {
    // The third vt number is ignored. Corner 1 names a missing entry, corner 2 a real one and
    // corner 3 none, so a single resolved corner is enough to set hasUV.
    const CatalogMesh mesh = parseCatalogObj("vt 0.25 0.75 9\n" + kTriangle + "f 1/9 2/1 3\n");
    ASSERT_EQ(mesh.vertices.size(), 3u);
    EXPECT_TRUE(mesh.hasUV);
    EXPECT_EQ(mesh.vertices[0].u, 0);
    EXPECT_EQ(mesh.vertices[1].u, 0.25f);
    EXPECT_EQ(mesh.vertices[1].v, 0.75f);
    EXPECT_EQ(mesh.vertices[2].v, 0);

    // Bad texture indices only leave their corner at (0, 0).
    const CatalogMesh tolerated = parseCatalogObj("vt 1 1\n" + kTriangle + "f 1/0 2/x 3/-2\n");
    EXPECT_EQ(tolerated.vertices.size(), 3u);
    // The vt line alone does not set the flag: 0, x and -2 (one entry exists) all fail to resolve.
    EXPECT_FALSE(tolerated.hasUV);
}

TEST(ParseCatalogObj, AtMost60000Triangles) {
    std::string text = kTriangle;
    for (int i = 0; i < 60000; ++i) text += "f 1 2 3\n";
    // 60000 faces of three corners make 180000 vertices, exactly the limit. One face more empties
    // the mesh instead of cutting it short.
    EXPECT_EQ(parseCatalogObj(text).vertices.size(), kMaxCatalogVertices);
    EXPECT_TRUE(parseCatalogObj(text + "f 1 2 3\n").vertices.empty());
}

// A loopback web API with one item: its mesh text (with texture
// coordinates) and its 2 x 1 picture; every other path is 404.
class CatalogDownload : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // A function static, so the folder outlives all tests of the suite while the variable
        // still points to it.
        static TempFolder home;
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    }

    // The length is given because the data holds zero bytes, which would end a plain literal at
    // once. Four bytes of size come first, high byte first, then four bytes per pixel: 4 + 2 x 4 =
    // 12.
    std::string picture = std::string("\0\2\0\1\xFF\0\0\xFF\0\xFF\0\xFF", 12);
    std::string meshText = "vt 0 0\nvt 1 1\n" + kTriangle + "f 1/1 2/2 3/1\n";
    // The handler reads the two strings when a request arrives, so a test may replace one before
    // fetching. They are declared above the server so that they exist before it starts and until
    // it is gone.
    zantest::LoopbackServer server{[this](const std::string& request) {
        const std::string target = zantest::requestTarget(request);
        if (target == "/items/7/mesh") return zantest::answer(httpText(200, meshText));
        if (target == "/items/7/texture?rgba=1") return zantest::answer(httpText(200, picture));
        if (target == "/items/8/mesh") return zantest::answer(httpText(200, "v 1 2\n"));
        return zantest::answer(httpText(404, "none"));
    }};
    std::string api = server.url("");
};

TEST_F(CatalogDownload, MeshWithItsPicture) {
    const CatalogMesh mesh = fetchCatalogMesh(api, 7, true);
    EXPECT_EQ(mesh.vertices.size(), 3u);
    EXPECT_TRUE(mesh.hasUV);
    EXPECT_EQ(mesh.pixelWidth, 2u);
    EXPECT_EQ(mesh.pixelHeight, 1u);
    // The four size bytes are stripped; what is kept starts at the first pixel.
    EXPECT_EQ(mesh.pixels, picture.substr(4));
}

TEST_F(CatalogDownload, PictureOnlyWhenWantedAndAfterAMesh) {
    const CatalogMesh plain = fetchCatalogMesh(api, 7, false);
    EXPECT_EQ(plain.vertices.size(), 3u);
    EXPECT_TRUE(plain.pixels.empty());
    EXPECT_TRUE(fetchCatalogMesh(api, 8, true).vertices.empty());  // rejected text
    EXPECT_TRUE(fetchCatalogMesh(api, 9, true).vertices.empty());  // 404
    // Covers all three fetches above: the first did not want a picture, the other two ended
    // without a mesh.
    for (const std::string& request : server.requests())
        EXPECT_EQ(zantest::requestTarget(request).find("/texture"), std::string::npos) << request;
}

TEST_F(CatalogDownload, PictureLargerThan512IsRefused) {
    // Width 2 x 256 + 1 = 513, height 1. The body has the matching length, so the width is the
    // sole reason to refuse it, and the mesh itself survives.
    picture = std::string("\2\1\0\1", 4) + std::string(513 * 4, '\x7F');
    const CatalogMesh mesh = fetchCatalogMesh(api, 7, true);
    EXPECT_EQ(mesh.vertices.size(), 3u);
    EXPECT_TRUE(mesh.pixels.empty());
}

TEST_F(CatalogDownload, FailingItemsAreDownloadedFourTimesASession) {
    MeshAssets assets;
    clothing::Cache clothes;
    DrawPart part;
    part.mesh = 9;
    DrawPart torso;
    torso.name = "Torso";
    torso.hasYaw = true;
    torso.shirt = 5;
    // Downloads finish between frames, so the loop polls, sleeping 2 ms a frame for at most 4000
    // frames. A mesh entry appears for item 9 once it is given up, and that entry is empty.
    for (int frame = 0; frame < 4000 && !(assets.meshes.contains(9) && clothes.failures(5) == 4); ++frame) {
        pumpAssets(assets, clothes, {part, torso}, api);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(assets.meshes.contains(9));
    EXPECT_TRUE(assets.meshes.at(9).vertices.empty());
    EXPECT_EQ(assets.wanted, std::set<unsigned>{9});
    EXPECT_EQ(clothes.failures(5), 4);
    // Given up: later frames ask for nothing more.
    for (int frame = 0; frame < 20; ++frame) pumpAssets(assets, clothes, {part, torso}, api);
    // Leaves time for a stray extra request to reach the server before the counting.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int meshRequests = 0, clothingRequests = 0;
    for (const std::string& request : server.requests()) {
        const std::string target = zantest::requestTarget(request);
        if (target == "/items/9/mesh") ++meshRequests;
        if (target == "/items/5/clothing") ++clothingRequests;
    }
    EXPECT_EQ(meshRequests, 4);
    EXPECT_EQ(clothingRequests, 4);
}

TEST_F(CatalogDownload, ClothingIsAskedForOnlyWhereItShows) {
    struct Case {
        const char* name;
        bool character;
        double transparency;
        bool asked;
    };
    // A half transparent leg still shows its clothing. A torso that is no character's, a head and
    // a fully transparent arm start no download.
    for (const Case& c : {Case{"Torso", true, 0, true}, Case{"Left Leg", true, 0.5, true},
                          Case{"Torso", false, 0, false}, Case{"Head", true, 0, false},
                          Case{"Right Arm", true, 1, false}}) {
        // Fresh state per row, so the count below comes from this row's single pump.
        MeshAssets assets;
        clothing::Cache clothes;
        DrawPart part;
        part.name = c.name;
        part.hasYaw = c.character;
        part.transparency = c.transparency;
        part.pants = 3;
        pumpAssets(assets, clothes, {part}, api);
        EXPECT_EQ(clothes.downloading(), c.asked ? 1u : 0u) << c.name << ", transparency " << c.transparency;
    }
}

TEST_F(CatalogDownload, NoRequestsWithoutAnApiBase) {
    MeshAssets assets;
    clothing::Cache clothes;
    DrawPart part;
    part.mesh = 7;
    part.pants = 3;
    pumpAssets(assets, clothes, {part}, "");
    EXPECT_TRUE(assets.jobs.empty());
    // With an empty base the items are not even noted as wanted, nor counted as failures.
    EXPECT_TRUE(assets.wanted.empty());
    EXPECT_EQ(clothes.failures(3), 0);
}

}  // namespace

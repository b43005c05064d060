// The tool bar in a real window: where its slots lie, clicks on the boxes
// that are drawn, names cut to fit a slot, and the equipped slot's frame.
#include <gtest/gtest.h>

#include "client/draw/primitives.h"
#include "client/tool_bar.h"
#include "tests/support/gl_window.h"

namespace {

class ToolBar : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.ok()) << SDL_GetError();
        gl.begin2D();
    }
    GlWindow gl{400, 160};
};

TEST_F(ToolBar, SlotsAreCentred70PixelsApart) {
    EXPECT_EQ(toolBarLeft(3, 1280), 538);
    EXPECT_EQ(toolBarLeft(1, 1280), 608);
    EXPECT_EQ(toolBarLeft(2, 101), -16);  // (101 - 134) / 2 truncates towards zero
    EXPECT_EQ(toolBarLeft(4, 100), -87);
}

TEST_F(ToolBar, ClicksHitTheBoxesThatAreDrawn) {
    // Three slots in 1280 x 720: boxes from x = 538, 608, 678, y = 642, 64 wide.
    const ToolSlotBox first = toolSlotBox(0, 3, 1280, 720);
    EXPECT_EQ(first.x, 538);
    EXPECT_EQ(first.y, 642);
    EXPECT_EQ(toolSlotBox(2, 3, 1280, 720).x, 678);
    const struct {
        int x, y, slot;
    } cases[] = {{538, 642, 0}, {601, 705, 0}, {602, 670, -1}, {608, 670, 1}, {741, 700, 2},
                 {742, 700, -1}, {538, 641, -1}, {538, 706, -1}, {537, 650, -1}};
    for (const auto& c : cases) EXPECT_EQ(toolSlotAt(c.x, c.y, 3, 1280, 720), c.slot) << c.x << "," << c.y;
    EXPECT_EQ(toolSlotAt(640, 700, 0, 1280, 720), -1);  // no tools, no bar
}

TEST_F(ToolBar, LongNamesAreCutByteByByteToFit56Pixels) {
    EXPECT_EQ(fitToolName("Sword"), "Sword");
    EXPECT_EQ(fitToolName("W"), "W");
    EXPECT_EQ(fitToolName(""), "");
    const std::string name = "Super Mega Paint Bucket 3000";
    const std::string fitted = fitToolName(name);
    ASSERT_LT(fitted.size(), name.size());
    EXPECT_EQ(name.rfind(fitted, 0), 0u);
    EXPECT_LE(mazeHud::textWidth(fitted, 12), 56);
    EXPECT_GT(mazeHud::textWidth(name.substr(0, fitted.size() + 1), 12), 56);
}

// The name as the bar cuts it, measured again after every byte dropped.
std::string cutByteByByte(std::string name) {
    while (name.size() > 1 && mazeHud::textWidth(name, 12) > 56) name.pop_back();
    return name;
}

TEST_F(ToolBar, NamesAreCutWhereMeasuringEveryStartWouldCutThem) {
    const std::vector<std::string> names = {
        "Sword", "Super Mega Paint Bucket 3000", "\xC3\xA9p\xC3\xA9\xC3\xA9 de l'\xC3\xA9t\xC3\xA9 magique",
        "WWWWWWW\xC3\xA9", "WWWWWW\xE2\x82\xAC\xE2\x82\xAC", std::string(1000, 'W'), "\xC3", "",
        "iiiiiiiiiiiiiiiiiiiiiiiiiiiiii\xC3"};
    for (const std::string& name : names) EXPECT_EQ(fitToolName(name), cutByteByByte(name)) << name;
}

TEST_F(ToolBar, DrawsNumberedSlotsAndFramesTheEquippedOne) {
    drawToolBar({{"Sword", false}, {"Paint Bucket", true}}, gl.width(), gl.height());
    const int left = toolBarLeft(2, gl.width());  // 132
    const int h = gl.height();
    // The slot (0.06, 0.08, 0.12) at alpha 0.85 over black, and over the
    // equipped frame (0.25, 0.55, 1).
    const std::array<int, 3> slots[] = {{13, 17, 26}, {23, 38, 64}};
    const std::array<int, 3> frame{64, 140, 255};
    for (int i = 0; i < 2; ++i) {
        const auto colour = gl.pixel(left + 70 * i + 60, h - 50);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(colour[c], slots[i][c], 2) << "slot " << i;
    }
    EXPECT_EQ(gl.pixel(left - 2, h - 50), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(gl.pixel(left + 70 - 2, h - 50), frame);
    // The number and the name are drawn inside each slot.
    for (int i = 0; i < 2; ++i) {
        EXPECT_GT(gl.litPixels(left + 70 * i + 5, h - 73, 12, 16, 300), 10) << "number " << i;
        EXPECT_GT(gl.litPixels(left + 70 * i + 4, h - 32, 56, 16, 300), 10) << "name " << i;
    }
}

}  // namespace

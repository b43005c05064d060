// Drawing of laid-out GUI items, read back from a hidden window.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <SDL_opengl.h>

#include "client/draw/pen.h"
#include "client/draw/primitives.h"
#include "client/gui/gui.h"
#include "client/gui/scaled_text.h"
#include "tests/gui/gui_tree.h"
#include "tests/support/gl_window.h"

namespace {

using Rgb = std::array<int, 3>;
using zan::test::itemOf;
using zan::test::node;

class GuiDrawing : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.ok()) << SDL_GetError();
        gl.begin2D();
        mazeHud::alphaScale = 1;
    }

    GlWindow gl{256, 128};
    guiclient::Gui gui;
};

void expectNear(const Rgb& actual, const Rgb& expected, const std::string& what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1) << what << ", channel " << i;
}

TEST_F(GuiDrawing, BackgroundOpacityAndCorners) {
    struct Case {
        double transparency;
        double radius;
        Rgb centre, corner;
    };
    const Case cases[] = {
        {0, 0, {255, 0, 0}, {255, 0, 0}},
        {-0.5, -3, {255, 0, 0}, {255, 0, 0}},  // opaque, square corners
        {1, 0, {0, 0, 0}, {0, 0, 0}},
        {0.9995, 0, {0, 0, 0}, {0, 0, 0}},     // an alpha of at most 0.001 draws nothing
        {0.5, 0, {128, 0, 0}, {128, 0, 0}},
        {0, 100, {255, 0, 0}, {0, 0, 0}},      // a half-round end leaves the corner empty
    };
    for (const Case& c : cases) {
        gl.begin2D();
        const auto frame = node("Frame", "F", nullptr,
                                {{"BackgroundColor3", zan::Color3{1, 0, 0}},
                                 {"BackgroundTransparency", c.transparency}});
        auto item = itemOf(frame, 10, 10, 40, 20);
        item.cornerRadius = c.radius;
        gui.drawItem(item, nullptr);
        const std::string what = "transparency " + std::to_string(c.transparency);
        expectNear(gl.pixel(30, 20), c.centre, what + " centre");
        expectNear(gl.pixel(10, 10), c.corner, what + " corner");
        expectNear(gl.pixel(60, 20), {0, 0, 0}, what + " outside");
    }
}

TEST_F(GuiDrawing, ButtonsAreShadedWhenHoveredAndPressed) {
    struct Case {
        const char* className;
        bool autoColor, hovered, pressed;
        int expected;
    };
    const Case cases[] = {
        {"TextButton", true, false, false, 255}, {"TextButton", true, true, false, 230},
        {"TextButton", true, true, true, 199},   {"TextButton", true, false, true, 255},  // the pointer has left
        {"TextButton", false, true, true, 255},  {"ImageButton", true, true, false, 230},
        {"Frame", true, true, true, 255},        // not a button
    };
    for (const Case& c : cases) {
        gl.begin2D();
        const auto inst = node(c.className, "B", nullptr,
                               {{"BackgroundColor3", zan::Color3{1, 1, 1}}, {"AutoButtonColor", c.autoColor},
                                {"Text", std::string()}});
        gui.pressed = c.pressed ? inst : nullptr;
        gui.drawItem(itemOf(inst, 0, 0, 20, 20), c.hovered ? inst : nullptr);
        EXPECT_NEAR(gl.pixel(10, 10)[1], c.expected, 1)
            << c.className << " hovered " << c.hovered << " pressed " << c.pressed << " auto " << c.autoColor;
    }
}

TEST_F(GuiDrawing, StrokeRingLiesInsideOnTopOfTheBackground) {
    const auto frame = node("Frame", "F", nullptr, {{"BackgroundColor3", zan::Color3{0, 0, 1}}});
    auto item = itemOf(frame, 10, 10, 60, 40);
    item.strokeThickness = 4;
    item.strokeOpacity = 1;
    item.strokeColor = {0, 1, 0};
    gui.drawItem(item, nullptr);
    expectNear(gl.pixel(11, 30), {0, 255, 0}, "ring");
    expectNear(gl.pixel(40, 30), {0, 0, 255}, "inside the ring");
    expectNear(gl.pixel(8, 30), {0, 0, 0}, "outside");

    // Thicker than half the shorter side: the ring covers the whole shape.
    gl.begin2D();
    item.strokeThickness = 50;
    gui.drawItem(item, nullptr);
    expectNear(gl.pixel(40, 30), {0, 255, 0}, "thick ring");
}

TEST_F(GuiDrawing, ImagePlaceholderIsADimmedInsetBox) {
    const auto image = node("ImageLabel", "I", nullptr,
                            {{"BackgroundTransparency", 1.0}, {"Image", std::string("pic")},
                             {"ImageColor3", zan::Color3{1, 0, 0}}});
    gui.drawItem(itemOf(image, 0, 0, 100, 50), nullptr);
    // Inset by 0.2 x 50 = 10 on every side, 0.6 x red at half opacity.
    expectNear(gl.pixel(50, 25), {77, 0, 0}, "inside");
    expectNear(gl.pixel(5, 25), {0, 0, 0}, "in the margin");

    gl.begin2D();
    image->set("ImageTransparency", 1.0);
    gui.drawItem(itemOf(image, 0, 0, 100, 50), nullptr);
    expectNear(gl.pixel(50, 25), {0, 0, 0}, "transparent image");
    gl.begin2D();
    image->set("ImageTransparency", 0.0);
    image->set("Image", std::string());
    gui.drawItem(itemOf(image, 0, 0, 100, 50), nullptr);
    expectNear(gl.pixel(50, 25), {0, 0, 0}, "no image");
}

TEST_F(GuiDrawing, ScrollThumb) {
    const auto scroller = node("ScrollingFrame", "S", nullptr,
                               {{"BackgroundTransparency", 1.0}, {"ScrollBarImageColor3", zan::Color3{1, 1, 1}}});
    struct Case {
        double thickness, canvasH, canvasY;
        int litColumns;  // lit columns at the right edge
        int top, bottom;  // first and last lit row of the thumb
    };
    const Case cases[] = {
        {8, 400, 0, 8, 0, 24},       // length 100 * 100 / 400 = 25
        {30, 400, 300, 24, 75, 99},  // at the end the thumb meets the bottom
        {8, 10000, 0, 8, 0, 15},     // never shorter than 16
        {0, 400, 0, 0, -1, -1},
        {-1, 400, 0, 0, -1, -1},
        {8, 100.4, 0, 0, -1, -1},    // not taller by more than half a pixel
    };
    for (const Case& c : cases) {
        gl.begin2D();
        scroller->set("ScrollBarThickness", c.thickness);
        auto item = itemOf(scroller, 0, 0, 100, 100);
        item.isScroll = true;
        item.canvasW = 100;
        item.canvasH = c.canvasH;
        item.canvasY = c.canvasY;
        gui.drawItem(item, nullptr);
        int columns = 0;
        for (int x = 0; x < 100; ++x) columns += gl.litPixels(x, 0, 1, 100) > 0;
        EXPECT_EQ(columns, c.litColumns) << "thickness " << c.thickness;
        int top = -1, bottom = -1;
        for (int y = 0; y < 100; ++y)
            if (gl.litPixels(99, y, 1, 1) > 0) {
                if (top < 0) top = y;
                bottom = y;
            }
        EXPECT_EQ(top, c.top) << "thickness " << c.thickness;
        EXPECT_EQ(bottom, c.bottom) << "thickness " << c.thickness;
    }
}

// Columns of the item's rectangle that hold lit text pixels: first and last.
std::pair<int, int> litColumns(const GlWindow& gl, int x, int y, int w, int h) {
    int first = -1, last = -1;
    for (int column = x; column < x + w; ++column)
        if (gl.litPixels(column, y, 1, h, 200) > 0) {
            if (first < 0) first = column;
            last = column;
        }
    return {first, last};
}

TEST_F(GuiDrawing, TextIsAlignedInTheItem) {
    const auto label = node("TextLabel", "L", nullptr,
                            {{"BackgroundTransparency", 1.0}, {"Text", std::string("Hello")},
                             {"TextColor3", zan::Color3{1, 1, 1}}, {"TextSize", 20.0}});
    struct Case {
        const char* alignment;
        int firstAtMost, lastAtLeast;
    };
    for (const char* alignment : {"Left", "Center", "Right"}) {
        gl.begin2D();
        label->set("TextXAlignment", std::string(alignment));
        gui.drawItem(itemOf(label, 20, 20, 200, 40), nullptr);
        const auto [first, last] = litColumns(gl, 0, 0, gl.width(), gl.height());
        ASSERT_GE(first, 0) << alignment;
        const int width = last - first;
        EXPECT_GT(width, 30) << alignment;
        if (std::string(alignment) == "Left") EXPECT_NEAR(first, 21, 2);
        else if (std::string(alignment) == "Right") EXPECT_NEAR(last, 219, 2);
        else EXPECT_NEAR((first + last) / 2.0, 120, 2);
    }
}

// Drawing keeps what it read of an object, and the lines of its text, from
// one frame to the next: after each change, of the properties or of the
// item's box, an object must draw exactly as a fresh copy of it does.
TEST_F(GuiDrawing, AChangedObjectDrawsAsAFreshCopyOfIt) {
    using zan::Value;
    struct Step {
        const char* what;
        std::vector<std::pair<const char*, Value>> changes;
        double w, h, scale;
    };
    const Step steps[] = {
        {"as made", {}, 100, 40, 1},
        {"text", {{"Text", std::string("WW WW")}}, 100, 40, 1},
        {"size", {{"TextSize", 24.0}}, 100, 40, 1},
        {"face", {{"Font", std::string("SourceSansSemibold")}}, 100, 40, 1},
        {"wrapping in a narrower box", {{"TextWrapped", true}}, 50, 60, 1},
        {"alignment, and a layout write-back", {{"TextXAlignment", std::string("Right")},
                                                {"AbsolutePosition", zan::Vec2{5, 5}}}, 50, 60, 1},
        {"scaled text", {{"TextScaled", true}}, 200, 40, 1},
        {"scaled text in a taller box", {}, 200, 100, 1},
        {"the item's scale", {{"TextScaled", false}}, 200, 100, 1.5},
        {"colours", {{"BackgroundColor3", zan::Color3{0.5, 0, 0}}, {"TextTransparency", 0.5}}, 200, 100, 1.5},
    };
    const auto label = node("TextLabel", "L", nullptr,
                            {{"Text", std::string("I")}, {"TextColor3", zan::Color3{1, 1, 1}},
                             {"BackgroundColor3", zan::Color3{0.2, 0.3, 0.4}}});
    const auto drawn = [&](const std::shared_ptr<zan::Instance>& inst, const Step& step) {
        gl.begin2D();
        zan::gui::Item item = itemOf(inst, 10, 10, step.w, step.h);
        item.scale = step.scale;
        gui.drawItem(item, nullptr);
        return gl.region(0, 0, gl.width(), gl.height());
    };
    std::vector<Rgb> before;
    for (const Step& step : steps) {
        for (const auto& [key, value] : step.changes) label->set(key, value);
        const std::vector<Rgb> changed = drawn(label, step);
        EXPECT_TRUE(changed == drawn(label->clone(), step)) << step.what;
        EXPECT_FALSE(changed == before) << step.what << " changes the picture";
        before = changed;
    }
}

TEST_F(GuiDrawing, TextBoxPlaceholderAndCaret) {
    const auto box = node("TextBox", "T", nullptr,
                          {{"BackgroundTransparency", 1.0}, {"Text", std::string()},
                           {"PlaceholderText", std::string("Type here")},
                           {"PlaceholderColor3", zan::Color3{1, 1, 1}}, {"TextColor3", zan::Color3{1, 1, 1}},
                           {"TextXAlignment", std::string("Left")}, {"TextSize", 20.0}});
    const auto item = itemOf(box, 10, 10, 200, 40);
    gui.drawItem(item, nullptr);
    EXPECT_NEAR(litColumns(gl, 0, 0, gl.width(), gl.height()).first, 14, 2);  // after the 4 pixel padding

    // Any focused TextBox hides every placeholder; the focused box shows its
    // caret at the left padding plus 1 during the first 0.6 s of a second.
    const auto other = node("TextBox", "O", nullptr);
    gl.begin2D();
    gui.focused = other;
    gui.drawItem(item, nullptr);
    EXPECT_EQ(gl.litPixels(0, 0, gl.width(), gl.height(), 100), 0);

    gl.begin2D();
    gui.focused = box;
    gui.clock = 3.5;
    gui.drawItem(item, nullptr);
    const auto [first, last] = litColumns(gl, 0, 0, gl.width(), gl.height());
    EXPECT_EQ(first, 15);
    EXPECT_LE(last, 16);

    gl.begin2D();
    gui.clock = 3.7;
    gui.drawItem(item, nullptr);
    EXPECT_EQ(gl.litPixels(0, 0, gl.width(), gl.height(), 100), 0);
}

TEST_F(GuiDrawing, TextScaledSearchesTheLargestSizeThatFits) {
    using guiclient::fitScaledText;
    EXPECT_EQ(fitScaledText("Hi", false, 1000, 300).size, 100);  // starts at 100 at most
    // Else at the height, where a line (1.15 x the size) fits only at 20 x 0.9^2.
    EXPECT_NEAR(fitScaledText("Hi", false, 1000, 20).size, 20 * 0.9 * 0.9, 1e-9);
    // Wrapped at spaces although nothing asks for wrapping.
    const auto wrapped = fitScaledText("wide words", false, 60, 200);
    EXPECT_EQ(wrapped.lines, (std::vector<std::string>{"wide", "words"}));
    EXPECT_LE(2 * guiclient::kLineHeight * wrapped.size, 200);

    // A word that never fits 1 pixel: 24 tries from 100, or down to below 6
    // from 30 (30 x 0.9^16 is the first size below 6), each ending 0.9 below
    // the size its lines were cut at.
    const auto fromHundred = fitScaledText("abc", false, 1, 100);
    EXPECT_NEAR(fromHundred.size, 100 * std::pow(0.9, 24), 1e-9);
    EXPECT_EQ(fromHundred.lines, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_NEAR(fitScaledText("abc", false, 1, 30).size, 30 * std::pow(0.9, 16), 1e-9);
}

// Sizes outside 4..200 are held there, then scaled from the nearest atlas
// of 8..40 pixels.
TEST_F(GuiDrawing, TextSizesAreHeldAndDrawnFromTheNearestAtlas) {
    struct Case {
        double size;
        int atlas;
        double scale;
    };
    const Case cases[] = {{60, 40, 1.5}, {6, 8, 0.75}, {20.5, 21, 20.5 / 21}, {4, 8, 0.5}, {1e300, 40, 1e300 / 40}};
    for (const Case& c : cases) {
        const guiclient::Pen pen = guiclient::penFor(false, c.size);
        EXPECT_EQ(pen.atlas->pixelSize, c.atlas) << c.size;
        EXPECT_DOUBLE_EQ(pen.scale, c.scale) << c.size;
    }
    // TextSize 2 draws at 4 and 500 at 200: compare with labels of those sizes.
    const auto heightOf = [&](double textSize) {
        gl.begin2D();
        const auto label = node("TextLabel", "L", nullptr,
                                {{"BackgroundTransparency", 1.0}, {"Text", std::string("I")},
                                 {"TextColor3", zan::Color3{1, 1, 1}}, {"TextSize", textSize}});
        gui.drawItem(itemOf(label, 0, 0, 256, 128), nullptr);
        int rows = 0;
        for (int y = 0; y < gl.height(); ++y) rows += gl.litPixels(0, y, gl.width(), 1, 100) > 0;
        return rows;
    };
    EXPECT_EQ(heightOf(2), heightOf(4));
    EXPECT_EQ(heightOf(500), heightOf(200));
    EXPECT_GT(heightOf(60), heightOf(20));
}

// Text queued only where it can show looks exactly as the same text queued
// whole: lines above and below the shown area are left out, and a long
// line starts near where it begins to show, from a stop of its measure.
TEST_F(GuiDrawing, TextQueuedWhereItShowsLooksAsQueuedWhole) {
    std::string varied;
    for (int i = 0; i < 3000; ++i) varied += static_cast<char>('!' + i * 7 % 90);
    varied += "\xc3\xa9 \xc3 end";  // a two-byte character, and a lead byte alone
    std::string paragraphs;
    for (int i = 0; i < 400; ++i) paragraphs += "line " + std::to_string(i) + " of many words\n";
    struct Case {
        const char* what;
        std::string className, text, xAlignment, yAlignment;
        bool wrapped;
        double x, y, w, h;
    };
    const Case cases[] = {
        {"a long centred line", "TextLabel", varied, "Center", "Center", false, 20, 20, 200, 80},
        {"a long line to the right", "TextLabel", varied, "Right", "Center", false, -100, 0, 300, 60},
        {"a long line in a text box", "TextBox", varied, "Left", "Top", false, -5000, 10, 100, 60},
        {"many lines above and below", "TextLabel", paragraphs, "Center", "Center", true, 10, -40, 230, 200},
        {"many lines from the top", "TextLabel", paragraphs + varied, "Left", "Top", true, 0, -3000, 250, 4000},
    };
    const guiclient::ShownArea window{{0, double(gl.width())}, {0, double(gl.height())}};
    for (const Case& c : cases) {
        const auto label = node(c.className, "L", nullptr,
                                {{"BackgroundTransparency", 1.0}, {"Text", c.text},
                                 {"TextColor3", zan::Color3{1, 1, 1}}, {"TextSize", 17.0},
                                 {"TextXAlignment", c.xAlignment}, {"TextYAlignment", c.yAlignment},
                                 {"TextWrapped", c.wrapped}});
        const auto item = itemOf(label, c.x, c.y, c.w, c.h);
        const auto drawn = [&](const guiclient::ShownArea& shown) {
            gl.begin2D();
            guiclient::PaintBatch batch;
            gui.drawItem(batch, item, nullptr, shown);
            batch.draw();
            return gl.region(0, 0, gl.width(), gl.height());
        };
        const auto whole = drawn({});
        EXPECT_GT(gl.litPixels(0, 0, gl.width(), gl.height(), 300), 50) << c.what;
        EXPECT_EQ(drawn(window), whole) << c.what;
    }
}

// Only what can reach into the shown area is queued, of every line: a clip
// narrower than the window leaves the window dark beyond a glyph's reach
// (two text sizes, 28 pixels, past the lines and glyph boxes it holds).
TEST_F(GuiDrawing, TextOutsideTheShownAreaIsNotDrawn) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += std::string(500, 'M') + "\n";
    const auto label = node("TextLabel", "L", nullptr,
                            {{"BackgroundTransparency", 1.0}, {"Text", text}, {"TextColor3", zan::Color3{1, 1, 1}}});
    gl.begin2D();
    guiclient::PaintBatch batch;
    gui.drawItem(batch, itemOf(label, 0, 0, 256, 128), nullptr, {{100, 140}, {40, 80}});
    batch.draw();
    EXPECT_GT(gl.litPixels(100, 40, 40, 40), 200);
    EXPECT_EQ(gl.litPixels(0, 0, 256, 128), gl.litPixels(100 - 45, 40 - 45, 40 + 90, 40 + 90));
}

// The triangles that `draw` hands OpenGL, found in OpenGL's feedback mode,
// which draws nothing and records them instead. Only triangles that lie
// within the view count once each: the clipper cuts one that crosses its
// edge into several.
std::size_t trianglesHanded(const std::function<void()>& draw) {
    std::vector<GLfloat> feedback(std::size_t{1} << 21);
    glFeedbackBuffer(static_cast<GLsizei>(feedback.size()), GL_2D, feedback.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint used = glRenderMode(GL_RENDER);
    EXPECT_GE(used, 0) << "the feedback buffer overflowed";
    std::size_t triangles = 0;
    for (GLint i = 0; i < used;) {
        if (static_cast<GLint>(feedback[i]) != GL_POLYGON_TOKEN) {
            ADD_FAILURE() << "a primitive other than a polygon";
            break;
        }
        const auto corners = static_cast<GLint>(feedback[i + 1]);
        i += 2 + 2 * corners;  // the token, the count and x, y of each corner
        ++triangles;
    }
    return triangles;
}

// Labels of a line of `letters` letters at size 8 without a background:
// text alone, two triangles a glyph.
std::shared_ptr<zan::Instance> letterLabel(const std::shared_ptr<zan::Instance>& parent, int letters,
                                           zan::Color3 colour) {
    return node("TextLabel", "Letters", parent,
                {{"BackgroundTransparency", 1.0}, {"Text", std::string(letters, 'b')}, {"TextColor3", colour},
                 {"TextSize", 8.0}, {"Size", zan::test::fraction(1, 1)}});
}

// Text stacked far past what the window can show queues no more glyphs
// than the window's allowance, and all of it; the text painted over the
// rest keeps its glyphs and the lowest gives way: the topmost label is
// drawn whole, and of 300 lines stacked in one place, red ones beneath
// green ones, no red shows. (Each line lies within the window, so that
// every glyph is two triangles to count.)
TEST_F(GuiDrawing, AFrameQueuesAtMostTheWindowsGlyphsTheLowestTextGivingWay) {
    gui.playerGui = zan::Instance::create("PlayerGui", "");
    for (int i = 0; i < 300; ++i) {
        const zan::Color3 colour = i < 150 ? zan::Color3{1, 0, 0} : zan::Color3{0, 1, 0};
        gui.items.push_back(itemOf(letterLabel(nullptr, 50, colour), 0, 0, gl.width(), 64));
    }
    const auto top = node("TextLabel", "Top", nullptr,
                          {{"BackgroundTransparency", 1.0}, {"Text", std::string("OnTop")},
                           {"TextColor3", zan::Color3{1, 1, 1}}, {"TextSize", 30.0}});
    gui.items.push_back(itemOf(top, 0, 64, gl.width(), 64));
    const std::size_t allowance = guiclient::glyphAllowance(gl.width(), gl.height());

    EXPECT_EQ(trianglesHanded([&] { gui.drawScreen(gl.width(), gl.height(), 0); }), 2 * allowance);
    gl.begin2D();
    gui.drawScreen(gl.width(), gl.height(), 0);
    const auto lines = gl.region(0, 0, gl.width(), 64);
    const auto topDrawn = gl.region(0, 64, gl.width(), 64);
    EXPECT_GT(gl.litPixels(0, 0, gl.width(), 64), 500);
    int red = 0;
    for (const Rgb& pixel : lines) red = std::max(red, pixel[0]);
    EXPECT_EQ(red, 0);

    gl.begin2D();
    gui.drawItem(gui.items.back(), nullptr);
    EXPECT_GT(gl.litPixels(0, 64, gl.width(), 64), 100);
    EXPECT_EQ(gl.region(0, 64, gl.width(), 64), topDrawn);
}

// The SurfaceGuis' text, stacked on a canvas far past what the window can
// show, queues as many glyphs as an allowance of the window's size.
TEST_F(GuiDrawing, CanvasTextQueuesAtMostTheWindowsGlyphs) {
    gui.playerGui = zan::Instance::create("PlayerGui", "");
    const auto surface =
        node("SurfaceGui", "S", gui.playerGui, {{"_SurfacePartId", 1.0}, {"PixelsPerStud", 200.0}});
    // Text of size 40, whose glyphs are a pixel or more on screen.
    for (int i = 0; i < 300; ++i) letterLabel(surface, 40, {1, 1, 1})->set("TextSize", 40.0);
    // A 4 x 2 part at the origin, its front seen from z -10: a canvas of
    // 800 x 400 pixels, which holds more glyphs than the window, and whose
    // lines lie well within a view 6 studs across.
    const std::vector<guiclient::Gui::WorldPart> parts{{1, {0, 0, 0}, {4, 2, 1}, {}, 0, false}};
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-3, 3, -3, 3, -20, 20);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const std::size_t allowance = guiclient::glyphAllowance(gl.width(), gl.height());

    const std::size_t triangles =
        trianglesHanded([&] { gui.drawSurfaces(parts, {0, 0, -10}, {0, 0, 0}, gl.width(), gl.height(), 0); });
    ASSERT_EQ(gui.surfaceViews.size(), 1u);
    EXPECT_EQ(triangles, 2 * allowance);
}

// Text stacked in one clip past what the clip can show gives way there, and
// not the text elsewhere below it: of 300 lines stacked in a clip of 128 x 64
// pixels, a quarter of the window, over a label beside it, the clip queues
// as many glyphs as it holds for its size and the label all of its own.
TEST_F(GuiDrawing, TextStackedInOneClipGivesWayThere) {
    gui.playerGui = zan::Instance::create("PlayerGui", "");
    const auto below = node("TextLabel", "Below", nullptr,
                            {{"BackgroundTransparency", 1.0}, {"Text", std::string("Below")},
                             {"TextColor3", zan::Color3{1, 1, 1}}, {"TextSize", 30.0}});
    gui.items.push_back(itemOf(below, 0, 64, gl.width(), 64));
    for (int i = 0; i < 300; ++i) {
        auto item = itemOf(letterLabel(nullptr, 25, {1, 1, 1}), 0, 0, 128, 64);
        item.clipped = true;
        item.clipW = 128;
        item.clipH = 64;
        gui.items.push_back(item);
    }
    const std::size_t inTheClip = guiclient::glyphAllowance(128, 64);
    ASSERT_LT(inTheClip, guiclient::glyphAllowance(gl.width(), gl.height()) / 2);

    EXPECT_EQ(trianglesHanded([&] { gui.drawScreen(gl.width(), gl.height(), 0); }), 2 * (inTheClip + 5));
    gl.begin2D();
    gui.drawScreen(gl.width(), gl.height(), 0);
    const auto belowDrawn = gl.region(0, 64, gl.width(), 64);
    gl.begin2D();
    gui.drawItem(gui.items.front(), nullptr);
    EXPECT_GT(gl.litPixels(0, 64, gl.width(), 64), 100);
    EXPECT_EQ(gl.region(0, 64, gl.width(), 64), belowDrawn);
}

}  // namespace

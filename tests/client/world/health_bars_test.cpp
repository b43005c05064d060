// The health bars over other players' heads: which heads get one, its axis
// and colour, and the bars drawn into the world's view and depth buffer.
#include <gtest/gtest.h>

#include <SDL_opengl.h>

#include <cmath>
#include <numbers>

#include "client/world/health_bars.h"
#include "client/world/world_renderer.h"
#include "core/health_colour.h"
#include "tests/support/gl_window.h"

namespace {

using Rgb = std::array<int, 3>;

// Tests the health bars in two stages: the plain functions that decide who gets a bar, how it is
// turned and what colour it has, and then real drawing into an OpenGL window whose pixels are read
// back. The drawing tests share a fixture that sets up a camera and flat light, draws the world
// and then the bars over it. That order is needed because the bars are tested against the depth
// the world has left. Points are given in world coordinates and projected to pixels, so the checks
// follow the camera.
DrawPart head(const std::string& model, zan::Vec3 position, double hp) {
    DrawPart part;
    part.name = "Head";
    part.model = model;
    part.position = position;
    part.origin = position;
    part.size = {2, 1, 1};
    part.colour = {1, 1, 0};
    part.hasYaw = true;
    part.hp = hp;
    return part;
}

void expectNear(const Rgb& actual, const Rgb& expected, int tolerance, const char* what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << what << ", channel " << i;
}

TEST(HealthBars, OnlyOtherPlayersHurtVisibleHeadsGetOne) {
    EXPECT_TRUE(showsHealthBar(head("Bob", {}, 0.25), "Ann"));
    EXPECT_TRUE(showsHealthBar(head("Bob", {}, 0.999), "Ann"));
    // Both ends are excluded: full health needs no bar and 0 is dead. Values outside 0 to 1, such
    // as -1, are not treated as health to show.
    for (const double hp : {1.0, 0.0, -1.0, 1.5}) EXPECT_FALSE(showsHealthBar(head("Bob", {}, hp), "Ann")) << hp;
    EXPECT_FALSE(showsHealthBar(head("Ann", {}, 0.25), "Ann"));  // the own character
    // From here each part differs from the accepted Bob in one field, so each refusal has a single
    // cause.
    DrawPart hidden = head("Bob", {}, 0.25);
    hidden.transparency = 1;
    EXPECT_FALSE(showsHealthBar(hidden, "Ann"));
    DrawPart torso = head("Bob", {}, 0.25);
    torso.name = "Torso";
    EXPECT_FALSE(showsHealthBar(torso, "Ann"));
    DrawPart plain = head("Bob", {}, 0.25);
    plain.hasYaw = false;
    EXPECT_FALSE(showsHealthBar(plain, "Ann"));
}

// The axis is the screen's rightward direction on the level plane: +x at yaw 0 and -z after a
// quarter turn. Pitch does not change it while some level part of the view remains.
TEST(HealthBars, AxisLiesAcrossTheView) {
    const zan::Vec3 ahead = healthBarAxis(0, 0.45);
    EXPECT_NEAR(ahead.x, 1, 1e-12);
    EXPECT_NEAR(ahead.z, 0, 1e-12);
    const zan::Vec3 turned = healthBarAxis(std::numbers::pi / 2, 1.2);
    EXPECT_NEAR(turned.x, 0, 1e-12);
    EXPECT_EQ(turned.y, 0);
    EXPECT_NEAR(turned.z, -1, 1e-12);
    // Straight down the level part of the view is gone: the axis is what is left.
    const zan::Vec3 down = healthBarAxis(0, std::numbers::pi / 2);
    // In doubles cos(pi / 2) is about 6e-17 and not 0. The tolerance of 1e-15 accepts that tiny
    // vector but neither a unit axis nor a NaN from dividing by almost nothing.
    EXPECT_NEAR(down.x, std::cos(std::numbers::pi / 2), 1e-15);
    EXPECT_EQ(down.y, 0);
}

TEST(HealthBars, ColourRunsFromRedThroughYellowToGreen) {
    const struct {
        double hp;
        zan::Color3 colour;
    } cases[] = {{0.25, {0.9, 0.4, 0.15}}, {0.5, {0.9, 0.8, 0.15}}, {0.75, {0.45, 0.8, 0.15}}, {0.01, {0.9, 0.016, 0.15}}};
    for (const auto& c : cases) {
        const zan::Color3 colour = healthColour(c.hp);
        EXPECT_NEAR(colour.r, c.colour.r, 1e-12) << c.hp;
        EXPECT_NEAR(colour.g, c.colour.g, 1e-12) << c.hp;
        EXPECT_EQ(colour.b, c.colour.b) << c.hp;
    }
}

class HealthBarDrawing : public testing::Test {
protected:
    void SetUp() override {
        // The assertion ends the test here when no window could be made, before anything asks it
        // for a size or draws.
        ASSERT_TRUE(gl.ok()) << SDL_GetError();
        inputs.width = gl.width();
        inputs.height = gl.height();
        inputs.ownName = "Ann";
        inputs.distance = 20;
        // Full ambient light and no sun leave the parts in their own colours, so a pixel can be
        // predicted as colour times 255.
        inputs.lighting.ambient = {1, 1, 1};
        inputs.lighting.sun = {0, 0, 0};
    }
    void draw(const std::vector<DrawPart>& parts) {
        // Only the address is kept, so the list has to live until drawing is done. A temporary
        // passed to draw lives that long, and the next call sets the pointer anew.
        inputs.parts = &parts;
        drawWorld(world, pitch, inputs);
        // The bars are given the same yaw and pitch as the world, or they would not lie across the
        // view that was just drawn.
        drawHealthBars(parts, "Ann", inputs.yaw, pitch);
    }
    Rgb at(double x, double y, double z) const {
        const SDL_Point pixel = gl.project(x, y, z);
        return gl.pixel(pixel.x, pixel.y);
    }

    GlWindow gl{320, 240};
    WorldState world;
    double pitch = 0.45;
    WorldInputs inputs;
};

TEST_F(HealthBarDrawing, BarStandsOverTheHurtHeadFilledFromTheLeft) {
    // The camera looks at (0, 6.5, 0) from behind on +z; Bob stands 3 to the right.
    draw({head("Bob", {3, 4.5, 0}, 0.25), head("Ann", {-3, 4.5, 0}, 0.5), head("Cy", {0, 1, 0}, 1)});
    // The colour for a quarter health, 0.9, 0.4 and 0.15, times 255 and rounded.
    const Rgb fill{230, 102, 38};
    // 0.8 of the dark background over the sky.
    const Rgb empty{37, 50, 65};
    // The bar is centred over x = 3, 1.6 above the head's centre. The probes place the end of the
    // fill between -0.8 and -0.5 from the middle and the bar's right end between 1.3 and 1.6. Sky
    // pixels get no tolerance, as nothing may have touched them.
    expectNear(at(3 - 1.3, 6.1, 0), fill, 2, "the filled quarter's left end");
    expectNear(at(3 - 0.8, 6.1, 0), fill, 2, "the filled quarter's right end");
    expectNear(at(3 - 0.5, 6.1, 0), empty, 2, "past the fill");
    expectNear(at(3 + 1.3, 6.1, 0), empty, 2, "the bar's right end");
    expectNear(at(3 + 1.6, 6.1, 0), {135, 189, 235}, 0, "beyond the bar");
    expectNear(at(3, 6.3, 0), {135, 189, 235}, 0, "above the bar");
    // The own character and a character at full health show none.
    expectNear(at(-3, 6.1, 0), {135, 189, 235}, 0, "over the own head");
    // Cy's head is at y = 1, so a bar of his would be at 1 + 1.6 = 2.6.
    expectNear(at(0, 2.6, 0), {135, 189, 235}, 0, "over the healthy head");

    // The bars must leave the OpenGL state as the next drawing expects it, with the plain depth
    // comparison and with blending and lighting off.
    GLint depthFunction = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    EXPECT_EQ(depthFunction, GL_LESS);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

TEST_F(HealthBarDrawing, NearerPartsHideTheBar) {
    // A wall a quarter of the way from the bar to the camera's eye.
    const zan::Vec3 eye{0, 6.5 + 20 * std::sin(0.45), 20 * std::cos(0.45)}, behind{3 - 1.1, 6.1, 0};
    DrawPart wall;
    wall.name = "Wall";
    // A point on the line from the bar to the eye projects to the same pixel as the bar, only
    // nearer, so the wall's centre covers exactly the spot that is read.
    wall.position = {behind.x + 0.25 * (eye.x - behind.x), behind.y + 0.25 * (eye.y - behind.y),
                     behind.z + 0.25 * (eye.z - behind.z)};
    wall.size = {1, 1, 1};
    wall.colour = {0.2, 0.2, 0.8};
    draw({wall, head("Bob", {3, 4.5, 0}, 0.25)});
    // The bars are drawn after the wall, so only the depth test can keep the wall's colour here;
    // without it this pixel would show the filled part.
    expectNear(at(behind.x, behind.y, behind.z), {51, 51, 204}, 1, "the wall before the bar");
    // The far end of the same bar is clear of the wall, which proves that a bar was drawn at all.
    expectNear(at(3 + 1.1, 6.1, 0), {37, 50, 65}, 2, "the bar beside the wall");
}

}  // namespace

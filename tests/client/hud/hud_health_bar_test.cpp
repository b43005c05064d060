// The overlay's health panel drawn from what "hp" messages said, numbers
// that are no health at all included.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "client/draw/primitives.h"
#include "client/hud/hud.h"
#include "tests/support/gl_window.h"

namespace {

using Rgb = std::array<int, 3>;

// With no players the panel is 190 wide at x 120 of a 320 window; its bar
// runs from x 128, 174 pixels long, from y 34 to 42.
TEST(HudHealthBar, FillsOnlyWhatTheFractionSays) {
    GlWindow gl{320, 200};
    ASSERT_TRUE(gl.ok()) << SDL_GetError();
    const Rgb track{31, 33, 43}, green{0, 204, 38};
    struct Case {
        const char* message;
        Rgb start, end;  // at the bar's two ends
    };
    for (const Case& c : std::vector<Case>{{R"({"t":"hp","v":1e999,"m":10})", green, green},
                                           {R"({"t":"hp","v":1e999,"m":1e999})", track, track},
                                           {R"({"t":"hp","v":nan,"m":nan})", track, track},
                                           {R"({"t":"hp","v":-inf})", track, track}}) {
        SCOPED_TRACE(c.message);
        social::Hud hud;
        hud.onMessage(zan::Json::parse(c.message), 0);
        gl.begin2D();
        hud.draw(gl.width(), gl.height(), 0, "Ann");
        mazeHud::flushText();
        EXPECT_EQ(gl.pixel(130, 38), c.start);
        EXPECT_EQ(gl.pixel(299, 38), c.end);
    }
}

}  // namespace

// The purchase dialog on screen: its panel and buttons for a window size, the
// presses on them, what it draws, and its picture downloads (which URL, the
// texture, and replaced downloads that are parked rather than waited for).
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <SDL_opengl.h>

#include "client/hud/pass_dialog.h"
#include "client/hud/pictures.h"
#include "client/hud/wrap_chat.h"
#include "tests/client/hud/pictures_fixture.h"
#include "tests/support/gl_window.h"

namespace {

using zan::Json;
using zantest::answer;
using zantest::httpText;
using zantest::LoopbackServer;
using Box = PassDialog::Box;
using Rgb = std::array<int, 3>;

// The pixel positions below follow from this size: a 510 by 292 panel centred in it starts at x
// (1280 - 510) / 2 = 385 and y (720 - 292) / 2 = 214.
constexpr int W = 1280, H = 720;

// Colours within 2 of each other, for the rounding of the rasterizers.
bool near(const Rgb& a, const Rgb& b) {
    // Each channel is judged alone, in both directions: against {26, 33, 48}, {28, 31, 48} passes
    // and {29, 33, 48} fails.
    for (int i = 0; i < 3; ++i)
        if (a[i] - b[i] > 2 || b[i] - a[i] > 2) return false;
    return true;
}

// A named function because EXPECT_PRED2 needs a predicate it can call with both boxes; the fields
// must match exactly, with no tolerance.
bool same(const Box& a, const Box& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// Gives a failed box comparison readable numbers, such as "385,214,510,292".
std::string describe(const Box& box) {
    return std::to_string(box.x) + "," + std::to_string(box.y) + "," + std::to_string(box.w) + "," +
           std::to_string(box.h);
}

// Waits (at most 20 s) for the dialog's downloads to finish, pumping it.
void pumpUntilSettled(PassDialog& dialog) {
    // 2000 rounds of 10 ms make the limit. Running out of rounds is not reported here: the
    // function just returns, and the caller's own expectations have to notice.
    for (int i = 0; i < 2000; ++i) {
        dialog.pump();
        // All three must be empty. A picture URL still waiting for a place has no future yet, so
        // looking at the running download alone would return too early.
        if (!dialog.pictureDownload.valid() && dialog.parkedDownloads.empty() && dialog.waitingPictureUrl.empty())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The window is declared before the dialog, so the dialog and the texture it may own are destroyed
// while the window still exists. For the same reason sent comes before the callback that writes to
// it.
class PassDialogScreen : public testing::Test {
protected:
    // A failed ASSERT here ends the set-up and keeps the test body from running, so no test draws
    // without a window.
    void SetUp() override {
        ASSERT_TRUE(gl.ok()) << SDL_GetError();
        hudtest::cacheFolder();
    }
    // The members are pasted behind "t", so a non-empty text must begin with a comma.
    void offer(const std::string& members, const std::string& api = "") {
        dialog.offer(Json::parse(R"({"t":"pass_offer")" + members + "}"), api);
    }
    // Draws the dialog fully open (or, closed, in the middle of its fade).
    void drawOpen() {
        // The dialog moves its animation by the time since lastFrame. Setting that to now makes
        // the step almost nothing, so openAnim stays near 1 whether the dialog is open or has just
        // been closed.
        gl.begin2D();
        dialog.openAnim = 1;
        dialog.lastFrame = PassDialog::Clock::now();
        dialog.draw(W, H);
    }

    GlWindow gl{W, H};
    PassDialog dialog;
    std::vector<std::string> sent;
    PassDialog::Send send = [this](const Json& message) { sent.push_back(message.dump()); };
};

// The width is 510 where it fits and otherwise the window less 28, but at least 230; the height
// depends on the state and on the title's lines.
TEST_F(PassDialogScreen, PanelFollowsTheWindowTheStateAndTheTitleLines) {
    offer(R"(,"name":"Sword")");
    EXPECT_PRED2(same, dialog.panel(W, H), (Box{385, 214, 510, 292})) << describe(dialog.panel(W, H));
    EXPECT_PRED2(same, dialog.panel(1000, 600), (Box{245, 154, 510, 292}));
    // Never narrower than 230, even in a narrower window.
    EXPECT_EQ(dialog.panel(200, 300).w, 230);
    // 200 - 28 = 172 is raised to 230, and centring that gives (200 - 230) / 2 = -15: the panel
    // sticks out equally on both sides.
    EXPECT_EQ(dialog.panel(200, 300).x, -15);
    EXPECT_EQ(dialog.panel(300, 300).w, 272);
    EXPECT_EQ(dialog.panel(300, 300).x, 14);
    dialog.decide(true, send);
    EXPECT_EQ(dialog.panel(W, H).h, 292) << "processing";
    // Without this the result would be held back until the processing minimum ends and the panel
    // would still have its processing height. As a result it is 208 high, from y (720 - 208) / 2 =
    // 256.
    dialog.deadline = PassDialog::Clock::now() - std::chrono::milliseconds(1);
    dialog.result(Json::parse(R"({"status":"owned"})"));
    EXPECT_PRED2(same, dialog.panel(W, H), (Box{385, 256, 510, 208}));

    // A long title wraps; each extra line adds 28 pixels, also while
    // "Processing..." is shown in its place.
    offer(R"(,"name":"Very Long Golden Sword Of The Northern Kingdoms With Extra Sparkle")");
    // The line count comes from the same wrapping function at the title's width of 466, so the
    // expectation follows the font instead of a fixed number. Two lines give 292 + 28 = 320, three
    // give 348.
    const std::size_t lines = social::wrapChat(dialog.title, 466, social::TextStyle::Large).size();
    // With a single line extra would be 0 and the checks below would prove nothing about wrapping.
    ASSERT_GE(lines, 2u);
    const int extra = 28 * static_cast<int>(lines - 1);
    EXPECT_EQ(dialog.panel(W, H).h, 292 + extra);
    dialog.decide(true, send);
    EXPECT_EQ(dialog.panel(W, H).h, 292 + extra);
    // The taller panel is centred again rather than growing downwards: with two lines it starts at
    // (720 - 320) / 2 = 200.
    EXPECT_EQ(dialog.panel(W, H).y, (H - 292 - extra) / 2);
}

// The boxes hang on the panel's lower corners, 24 from its sides and 20 from its bottom: y is 214
// + 292 - 20 - 38 = 448. They hold for a title of one line, which "Sword" gives.
TEST_F(PassDialogScreen, OfferButtonsTakePressesInsideTheirBoxesOnly) {
    offer(R"(,"token":3,"name":"Sword","affordable":true)");
    // Cancel (409, 448, 88, 38) and Buy now (747, 448, 124, 38).
    EXPECT_PRED2(same, dialog.cancelButton(W, H), (Box{409, 448, 88, 38}));
    EXPECT_PRED2(same, dialog.actionButton(W, H), (Box{747, 448, 124, 38}));
    // Left and top edges belong to a button, right and bottom edges do not. Cancel covers x 409 to
    // 496, so 408 and 497 both miss; Buy now ends before 747 + 124 = 871.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{408, 460}, {497, 460}, {500, 447}, {746, 486},
                                                                {871, 470}, {640, 360}, {10, 10}})
        dialog.press(x, y, W, H, send);
    EXPECT_EQ(dialog.state, 1);
    EXPECT_TRUE(sent.empty());

    // The last pixel inside Buy now, at its lower right corner; the press at (496, 485) further
    // down does the same for Cancel.
    dialog.press(870, 485, W, H, send);
    EXPECT_EQ(dialog.state, 2);
    dialog.press(409, 448, W, H, send);  // processing ignores presses
    EXPECT_EQ(dialog.state, 2);

    offer(R"(,"token":4,"name":"Sword","affordable":true)");
    dialog.press(496, 485, W, H, send);
    EXPECT_EQ(dialog.state, 0);
    // Exactly two messages: the press made while processing sent nothing, and each answer carries
    // the token of the offer it was given to.
    EXPECT_EQ(sent, (std::vector<std::string>{R"({"buy":true,"t":"pass_decision","token":3})",
                                               R"({"buy":false,"t":"pass_decision","token":4})"}));
}

// Only the buying side is blocked. Cancel must keep working, or the player could not leave an
// offer they cannot pay for with the mouse.
TEST_F(PassDialogScreen, BuyNowIgnoresPressesWhenTheOfferIsNotAffordable) {
    offer(R"(,"token":3,"name":"Sword","affordable":false)");
    dialog.press(800, 460, W, H, send);
    EXPECT_EQ(dialog.state, 1);
    EXPECT_TRUE(sent.empty());
    dialog.press(420, 460, W, H, send);
    EXPECT_EQ(dialog.state, 0);
}

TEST_F(PassDialogScreen, OkClosesAResultWithoutSending) {
    dialog.result(Json::parse(R"({"status":"purchased","balance":3})"));
    // OK (747, 406, 124, 38) of the 208 pixel panel.
    dialog.press(747, 405, W, H, send);
    // A 208 pixel panel would have Cancel at (409, 406, 88, 38), so this point would hit it if a
    // result still had that button.
    dialog.press(409, 420, W, H, send);  // where Cancel would be
    EXPECT_EQ(dialog.state, 3);
    dialog.press(747, 406, W, H, send);
    EXPECT_EQ(dialog.state, 0);
    EXPECT_TRUE(sent.empty());
}

TEST_F(PassDialogScreen, AnOfferDrawsPanelPlaceholderTextsAndButtons) {
    offer(R"(,"name":"Sword","price":25,"affordable":true,"remaining":75)");
    // Switched off first, so that finding it on afterwards shows that draw itself enables it.
    glDisable(GL_DEPTH_TEST);
    drawOpen();
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << "the depth test is on again";
    // This point is outside the panel. The veil is checked only as dark with some blue in it, not
    // as an exact colour.
    const Rgb veil = gl.pixel(50, 50);
    EXPECT_LT(veil[0] + veil[1] + veil[2], 60);
    EXPECT_GT(veil[2], 0);
    EXPECT_PRED2(near, gl.pixel(400, 230), (Rgb{26, 33, 48})) << "the panel";
    EXPECT_PRED2(near, gl.pixel(620, 250), (Rgb{77, 82, 92})) << "the grey picture placeholder";
    // y 455 is inside the button but above the rows where its text is looked for, which start at
    // 458, so the plain fill is read.
    EXPECT_PRED2(near, gl.pixel(760, 455), (Rgb{36, 94, 209})) << "Buy now, active";
    EXPECT_PRED2(near, gl.pixel(420, 455), (Rgb{48, 59, 79})) << "Cancel";
    EXPECT_GT(gl.litPixels(395, 322, 490, 28, 500), 50) << "the question";
    EXPECT_GT(gl.litPixels(395, 363, 490, 20, 500), 30) << "the price";
    EXPECT_GT(gl.litPixels(395, 393, 490, 20, 500), 30) << "the balance left";
    EXPECT_GT(gl.litPixels(747, 458, 124, 20, 500), 10) << "Buy now's text";
    EXPECT_EQ(gl.litPixels(395, 300, 490, 20, 500), 0) << "nothing between picture and question";
}

TEST_F(PassDialogScreen, AnOfferThatIsNotAffordableDrawsBuyNowDull) {
    offer(R"(,"name":"Sword","price":25,"affordable":false)");
    drawOpen();
    // The same pixel that is bright blue for an affordable offer now has Cancel's fill.
    EXPECT_PRED2(near, gl.pixel(760, 455), (Rgb{48, 59, 79}));
}

TEST_F(PassDialogScreen, AResultDrawsItsHeadingDetailAndOk) {
    dialog.result(Json::parse(R"({"status":"purchased","balance":3})"));
    drawOpen();
    EXPECT_PRED2(near, gl.pixel(400, 270), (Rgb{26, 33, 48})) << "the 208 pixel panel";
    // At y 250 an offer's panel, which starts at 214, would still be seen; a result's starts at
    // 256. The limit of 30 separates the veil from the panel's blue of 48.
    EXPECT_LT(gl.pixel(400, 250)[2], 30) << "above it only the veil";
    EXPECT_PRED2(near, gl.pixel(760, 412), (Rgb{36, 94, 209})) << "OK";
    EXPECT_GT(gl.litPixels(395, 280, 490, 28, 500), 50) << "the heading";
    EXPECT_GT(gl.litPixels(395, 324, 490, 20, 500), 30) << "the balance";
}

TEST_F(PassDialogScreen, AClosedDialogFadesOutThenDrawsNothing) {
    offer(R"(,"name":"Sword","affordable":true)");
    dialog.decide(false, send);
    drawOpen();  // the first frame of its fade: the panel of a closed dialog
    EXPECT_PRED2(near, gl.pixel(400, 270), (Rgb{26, 33, 48}));
    // The point lies in the corner of Buy now's box. A button there would show a blue of 209, the
    // bare panel shows 48.
    EXPECT_LT(gl.pixel(752, 452)[2], 60) << "no buttons";

    // Small enough that draw counts the fade as finished and returns before it touches any GL
    // state.
    dialog.openAnim = 0.0005;
    glDisable(GL_DEPTH_TEST);
    gl.begin2D();
    dialog.draw(W, H);
    EXPECT_PRED2(near, gl.pixel(640, 360), (Rgb{0, 0, 0}));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST)) << "nothing drawn, nothing touched";
}

TEST_F(PassDialogScreen, TheOpeningAnimationTakesAFifthOfASecond) {
    offer(R"(,"name":"Sword")");
    gl.begin2D();
    // Setting lastFrame back replaces sleeping. About 90 ms leave the animation partway; the next
    // frame finishes it, and openAnim stops at exactly 1 instead of running past it.
    dialog.lastFrame = PassDialog::Clock::now() - std::chrono::milliseconds(90);
    dialog.draw(W, H);
    EXPECT_GT(dialog.openAnim, 0.4);
    EXPECT_LT(dialog.openAnim, 1);
    dialog.lastFrame = PassDialog::Clock::now() - std::chrono::seconds(5);  // a long frame counts 0.1 s
    dialog.draw(W, H);
    EXPECT_EQ(dialog.openAnim, 1);
}

TEST_F(PassDialogScreen, ThePictureComesFromTheIdTheOfferNames) {
    struct Case {
        std::string members, target;
    };
    // A numeric image_id is preferred; otherwise pass_id is used, and without either the id is 0.
    // A string is not a number, so "77" falls back to 5. Fractions are cut off, 1e30 is out of
    // range and becomes 0, and the kind picks the folder.
    const std::vector<Case> cases = {
        {R"(,"image":true,"image_id":77,"pass_id":5)", "/render/pass/77.rgba"},
        {R"(,"image":true,"pass_id":5.9)", "/render/pass/5.rgba"},
        {R"(,"image":true,"image_id":"77","pass_id":5)", "/render/pass/5.rgba"},
        {R"(,"image":true)", "/render/pass/0.rgba"},
        {R"(,"image":true,"image_id":1e30)", "/render/pass/0.rgba"},
        {R"(,"image":true,"kind":"product","image_id":3)", "/render/product/3.rgba"},
    };
    for (const Case& c : cases) {
        // A server and a dialog per case keep the request count at one each. The 404 is enough,
        // since only the requested path matters.
        LoopbackServer server([](const std::string&) { return answer(httpText(404, "")); });
        PassDialog fresh;
        fresh.offer(Json::parse(R"({"t":"pass_offer")" + c.members + "}"), server.url(""));
        pumpUntilSettled(fresh);
        // Read only after the dialog has settled, because the request is made while the test goes
        // on.
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u) << c.members;
        EXPECT_EQ(zantest::requestTarget(requests[0]), c.target) << c.members;
        EXPECT_EQ(fresh.picture.id(), 0u) << "a failed download leaves the placeholder";
    }
    // An id and a server are both given, so only "image":false can be what prevents the download.
    LoopbackServer server([](const std::string&) { return answer(httpText(404, "")); });
    offer(R"(,"image":false,"image_id":7)", server.url(""));
    EXPECT_FALSE(dialog.pictureDownload.valid());
}

TEST_F(PassDialogScreen, ADownloadedPictureIsDrawnAndANewOfferDeletesIt) {
    LoopbackServer server([](const std::string&) { return answer(httpText(200, hudtest::picture(2, 2, '\xff'))); });
    offer(R"(,"name":"Sword","image":true,"image_id":8)", server.url(""));
    pumpUntilSettled(dialog);
    ASSERT_NE(dialog.picture.id(), 0u);
    drawOpen();
    EXPECT_PRED2(near, gl.pixel(640, 250), (Rgb{255, 255, 255})) << "the white picture";

    // The name is kept because the dialog forgets it with the next offer; glIsTexture then tells
    // whether the texture was really deleted and not just dropped.
    const std::uint32_t old = dialog.picture.id();
    offer(R"(,"name":"Shield")", server.url(""));
    EXPECT_EQ(dialog.picture.id(), 0u);
    EXPECT_FALSE(glIsTexture(old));
}

TEST_F(PassDialogScreen, AReplacedDownloadIsParkedNotWaitedFor) {
    // The answer takes three seconds: an offer that waited for it would find
    // it finished.
    LoopbackServer server([](const std::string&) {
        zantest::Reply reply = answer(httpText(404, ""));
        reply.steps.front().pauseMs = 3000;
        return reply;
    });
    offer(R"(,"name":"Sword","image":true,"image_id":1)", server.url(""));
    offer(R"(,"name":"Shield")");
    ASSERT_EQ(dialog.parkedDownloads.size(), 1u);
    // A wait of zero only polls. Not ready means that the second offer returned while the first
    // download was still running.
    EXPECT_NE(dialog.parkedDownloads[0].wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_FALSE(dialog.pictureDownload.valid());
    pumpUntilSettled(dialog);
    EXPECT_TRUE(dialog.parkedDownloads.empty()) << "collected once finished";
}

TEST_F(PassDialogScreen, OnlySoManyDownloadsRunAtOnceAndTheNewestWaitsForAPlace) {
    // Promises take up every download place without any network, and the test decides when each
    // one finishes.
    std::vector<std::promise<std::string>> running(social::kMaxRunningDownloads);
    for (auto& download : running) dialog.parkedDownloads.push_back(download.get_future());
    // A slow answer: the download started below is still running when looked at.
    LoopbackServer server([](const std::string&) {
        zantest::Reply reply = answer(httpText(404, ""));
        reply.steps.front().pauseMs = 2000;
        return reply;
    });
    const std::string api = server.url("");
    offer(R"(,"image":true,"image_id":9)", api);
    EXPECT_FALSE(dialog.pictureDownload.valid());
    EXPECT_EQ(dialog.waitingPictureUrl, api + "/render/pass/9.rgba");
    // Pumping with all places still taken must neither start the waiting download nor lose it.
    dialog.pump();
    EXPECT_FALSE(dialog.pictureDownload.valid());

    // One finished download frees one place, and a single pump both collects it and starts the
    // waiting URL.
    running[0].set_value("");
    dialog.pump();
    EXPECT_TRUE(dialog.pictureDownload.valid());
    EXPECT_TRUE(dialog.waitingPictureUrl.empty());
    // Starts at 1 because setting a promise twice throws. The others must be fulfilled too, or the
    // parked list would never become empty and the wait below would run to its limit.
    for (std::size_t i = 1; i < running.size(); ++i) running[i].set_value("");
    pumpUntilSettled(dialog);
    EXPECT_EQ(dialog.picture.id(), 0u);
}

}  // namespace

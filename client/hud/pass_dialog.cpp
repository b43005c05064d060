/*
 * Runs a purchase dialog as a small state machine: 0 is closed, 1 the offer, 2 processing and 3
 * the result. offer() fills in the texts and opens it, decide() sends the answer with the offer's
 * token, and result() shows the outcome, held back until a minimum processing time has passed.
 * pump() has to be called regularly, since it collects downloads, releases a held result and ends
 * a wait that lasts too long. Drawing and presses take their button boxes from the same functions,
 * so both follow the current title and state.
 */
#include "client/hud/pass_dialog.h"

#include <algorithm>
#include <utility>

#include <SDL_opengl.h>

#include "client/draw/primitives.h"
#include "client/hud/pictures.h"
#include "client/hud/shapes.h"
#include "client/hud/wrap_chat.h"
#include "core/json_int.h"

namespace {

using zan::Json;

constexpr double kAnimationSeconds = 0.18;
constexpr double kPictureMaxAge = 300;
constexpr social::TextStyle kTitleStyle = social::TextStyle::Large;
constexpr social::TextStyle kTextStyle = social::TextStyle::Label;
constexpr int kLineHeight = 28;
constexpr char kRetryText[] = "Couldn't complete the purchase. Try again.";

// A number shown in a text: truncated toward zero, 0 when it is no number or
// beyond the 64-bit range.
std::string amount(const Json& value) {
    return std::to_string(zan::jsonInteger<std::int64_t>(value, 0));
}

// Eases 0 to 1 with no slope at either end: 0.25 gives about 0.16, 0.5 gives 0.5.
double smoothstep(double t) {
    return t * t * (3 - 2 * t);
}

// The width the title and the result's detail wrap to inside a panel.
int textWidth(const PassDialog::Box& panel) {
    // Must equal the wrap width in panel(): if they differed, the height would be reckoned for
    // another number of lines than is drawn.
    return panel.w - 44;
}

// The lines of a text, each centred in the panel's width, `spacing` apart
// from top.
void centredLines(guiclient::PaintBatch& batch, const PassDialog::Box& panel, int top,
                  const std::vector<std::string_view>& lines, social::TextStyle style, int spacing) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        PassDialog::label(batch, panel, top + spacing * static_cast<int>(i), lines[i], style);
}

}  // namespace

void PassDialog::offer(const Json& message, const std::string& apiBase) {
    isProduct = message.at("kind").str() == "product";

    picture = {};
    // A download still running is parked, not waited for.
    if (pictureDownload.valid() && !social::finished(pictureDownload))
        parkedDownloads.push_back(std::move(pictureDownload));
    // Discards a finished download that pump() has not collected yet, so the previous offer's
    // picture cannot turn up in this one.
    pictureDownload = {};
    waitingPictureUrl.clear();
    if (message.at("image").boolean()) {
        const Json& imageId = message.at("image_id");
        // A numeric image_id wins; otherwise the pass's own id names the picture, so a pass_id of
        // 12 ends in "/render/pass/12.rgba".
        const Json& id = imageId.isNumber() ? imageId : message.at("pass_id");
        startPicture(apiBase + (isProduct ? "/render/product/" : "/render/pass/") +
                     std::to_string(zan::jsonInteger<std::int64_t>(id, 0)) + ".rgba");
    }

    token = zan::jsonInteger<int>(message.at("token"), 0);
    title = "Would you like to buy " + message.at("name").str() + "?";
    affordable = message.at("affordable").boolean();
    if (message.at("simulated").boolean()) {
        priceText = "Studio test purchase";
        infoText = "No Zancoin will be charged.";
    } else {
        priceText = "Price: " + amount(message.at("price")) + " Zancoin";
        infoText = affordable ? "You'll have " + amount(message.at("remaining")) + " Zancoin left."
                              : "You don't have enough Zancoin.";
    }
    // A result held back for the offer shown before must not answer this one.
    pending = nullptr;
    state = 1;
}

// Buying starts two clocks from the same moment: before deadline a result is held back, and from
// waitLimit on pump() closes a dialog that is still processing. Declining closes at once, but is
// sent to the server too.
void PassDialog::decide(bool buy, const Send& send) {
    if (buy) {
        state = 2;
        const Clock::time_point now = Clock::now();
        deadline = now + kProcessingMinimum;
        waitLimit = now + kResultWaitLimit;
    } else {
        state = 0;
    }
    send(Json::Object{{"t", "pass_decision"}, {"token", token}, {"buy", buy}});
}

// Only a cancellation depends on the dialog still waiting; in other states it is ignored, so it
// cannot take down a newer offer. Any other result opens the dialog even if the player closed it
// while processing, so the outcome of a purchase is still shown.
void PassDialog::result(const Json& message) {
    if (message.at("status").str() == "cancelled") {
        // The server's last word on a decision that waits: the dialog lets go.
        if (state == 2) {
            state = 0;
            pending = nullptr;
        }
        return;
    }
    if (state == 2 && Clock::now() < deadline) {
        pending = message;
        return;
    }
    // A result shown now is newer than one held back for a decision the
    // player has since closed: the held one must not come over it later.
    pending = nullptr;
    state = 3;
    setResultTexts(message);
}

// Relies on isProduct from the latest offer for the wording. A status not listed here ends up as
// "Purchase unavailable", with the server's error text or, if that is no string, the retry text.
void PassDialog::setResultTexts(const Json& message) {
    const std::string status = message.at("status").str();
    const Json& error = message.at("error");
    const std::string detail = error.isString() ? error.str() : kRetryText;
    if (status == "purchased") {
        if (message.at("simulated").boolean()) {
            title = "Test purchase complete!";
            infoText = "No Zancoin were charged.";
        } else {
            title = isProduct ? "Purchase complete!" : "Gamepass purchased!";
            infoText = "You now have " + amount(message.at("balance")) + " Zancoin.";
        }
    } else if (status == "owned") {
        title = "You already own this gamepass";
        infoText.clear();
    } else if (status == "offsale") {
        title = "Not on sale";
        infoText = detail;
    } else {
        title = "Purchase unavailable";
        infoText = detail;
    }
}

void PassDialog::startPicture(std::string url) {
    // Offers come from the server: only so many downloads run at once, and
    // the newest picture waits for a place.
    if (parkedDownloads.size() >= social::kMaxRunningDownloads) {
        waitingPictureUrl = std::move(url);
        return;
    }
    // The parked downloads are below the limit here, so this one brings the running total to the
    // limit at most.
    pictureDownload = social::startFetch(std::move(url), kPictureMaxAge, downloadStop);
}

void PassDialog::pump() {
    // Clearing out finished downloads first frees their places, so a waiting picture can start in
    // this same call.
    std::erase_if(parkedDownloads, social::finished);
    if (!waitingPictureUrl.empty() && parkedDownloads.size() < social::kMaxRunningDownloads)
        startPicture(std::exchange(waitingPictureUrl, {}));
    if (social::finished(pictureDownload)) picture = social::upload(pictureDownload.get());

    const Clock::time_point now = Clock::now();
    if (!pending.isNull() && now >= deadline) {
        // Moved out before the call because result() clears pending before it reads the texts;
        // passing pending itself would hand it a message that turns null midway.
        const Json held = std::exchange(pending, nullptr);
        result(held);
    }
    // Checked after the held result is released: if both are due in one call, the state is already
    // 3 and the result stays on screen.
    if (state == 2 && now >= waitLimit) state = 0;
}

// While processing, presses do nothing. "Buy now" reacts only to an affordable offer, although it
// is drawn either way.
void PassDialog::press(int x, int y, int w, int h, const Send& send) {
    if (state == 1) {
        if (cancelButton(w, h).contains(x, y)) decide(false, send);
        else if (affordable && actionButton(w, h).contains(x, y)) decide(true, send);
    } else if (state == 3 && actionButton(w, h).contains(x, y)) {
        state = 0;
    }
}

// Leaving an open offer counts as declining and is sent. While processing, the decision has
// already gone out, so this only hides the dialog.
void PassDialog::escape(const Send& send) {
    if (state == 1) decide(false, send);
    else if (state == 2 || state == 3) state = 0;
}

// In an 800 x 600 window, an offer with a two-line title is 510 wide and 292 + 28 = 320 high,
// placed at (145, 140). The title is measured during processing too, though another heading is
// drawn then, so the panel and its buttons keep their size and place after "Buy now".
PassDialog::Box PassDialog::panel(int w, int h) const {
    const int pw = std::clamp(w - 28, 230, 510);
    const int lines = static_cast<int>(social::wrapChat(title, pw - 44, kTitleStyle).size());
    const int ph = (state == 1 || state == 2 ? 292 : 208) + kLineHeight * std::max(0, lines - 1);
    return {(w - pw) / 2, (h - ph) / 2, pw, ph};
}

PassDialog::Box PassDialog::cancelButton(int w, int h) const {
    const Box p = panel(w, h);
    return {p.x + 24, p.y + p.h - 58, 88, 38};
}

PassDialog::Box PassDialog::actionButton(int w, int h) const {
    const Box p = panel(w, h);
    return {p.x + p.w - 148, p.y + p.h - 58, 124, 38};
}

void PassDialog::draw(int w, int h) {
    const Clock::time_point now = Clock::now();
    // The cap keeps a long gap between frames from finishing the animation in one jump: 0.1 s
    // moves it by about 0.56 at most.
    const double dt = std::clamp(std::chrono::duration<double>(now - lastFrame).count(), 0.0, 0.1);
    lastFrame = now;
    // Closing runs the same animation backwards, so the dialog is still drawn for a moment after
    // state has become 0.
    openAnim = std::clamp(openAnim + (state != 0 ? dt : -dt) / kAnimationSeconds, 0.0, 1.0);
    if (openAnim <= 0.001) return;
    const double e = smoothstep(openAnim);

    {
        const mazeHud::Layer2D layer(w, h);
        guiclient::PaintBatch& batch = layer.batch();
        const mazeHud::Opacity faded(e * mazeHud::alphaScale);

        batch.rectangle(0, 0, w, h, {0.025, 0.04, 0.075, 0.77});
        batch.draw();  // the shade over the window does not grow with the dialog
        const Box p = panel(w, h);
        // The dialog grows from 92 % as it opens.
        const double scale = 0.92 + 0.08 * e;
        const double cx = p.x + p.w / 2.0, cy = p.y + p.h / 2.0;
        // Moving the centre to the origin and back makes the scaling leave the centre in place.
        // press() tests the boxes at full size.
        glTranslated(cx, cy, 0);
        glScaled(scale, scale, 1);
        glTranslated(-cx, -cy, 0);
        box(batch, p, {0.1, 0.13, 0.19, 1});

        const std::string_view heading = state == 2 ? std::string_view("Processing...") : std::string_view(title);
        // The lines are views, so their text has to outlive them: heading refers to a literal or
        // to title, which stays unchanged during the draw.
        const std::vector<std::string_view> lines = social::wrapChat(heading, textWidth(p), kTitleStyle);
        int top = p.y + 24;
        if (state == 1 || state == 2) {
            const Box area{p.x + (p.w - 64) / 2, p.y + 20, 64, 64};
            if (picture) social::picture(batch, picture, area.x, area.y, area.w, area.h, 8);
            else box(batch, area, {0.3, 0.32, 0.36, 1});
            top = p.y + 108;
        }
        centredLines(batch, p, top, lines, kTitleStyle, kLineHeight);
        // For that two-line offer at y 140, top is 248 and below is 304, which puts the price at
        // 317 and the info at 347, above the buttons at 402.
        const int below = top + kLineHeight * static_cast<int>(lines.size());

        if (state == 1) {
            label(batch, p, below + 13, priceText, kTextStyle);
            label(batch, p, below + 43, infoText, kTextStyle);
            button(batch, cancelButton(w, h), "Cancel", false);
            button(batch, actionButton(w, h), "Buy now", affordable);
        } else if (state == 3) {
            centredLines(batch, p, below + 16, social::wrapChat(infoText, textWidth(p), kTextStyle), kTextStyle, 22);
            button(batch, actionButton(w, h), "OK", true);
        }
    }
    // No matrix was pushed for the scaling above, so it is reset here.
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
}

void PassDialog::box(guiclient::PaintBatch& batch, Box box, const guiclient::PaintColour& colour) {
    social::roundedBox(batch, box.x, box.y, box.w, box.h, 10, colour);
}

void PassDialog::button(guiclient::PaintBatch& batch, Box box, const char* text, bool primary) {
    constexpr guiclient::PaintColour kPrimary{0.14, 0.37, 0.82, 1}, kSecondary{0.19, 0.23, 0.31, 1};
    // Qualified because the parameter box hides the method of that name. primary only picks the
    // colour; whether a press counts is decided in press().
    PassDialog::box(batch, box, primary ? kPrimary : kSecondary);
    label(batch, box, box.y + 10, text, kTextStyle);
}

// Centres in whatever box it gets, panel or button: 50 px of text in an 88 px box at x 169 starts
// at 188.
void PassDialog::label(guiclient::PaintBatch& batch, Box box, int y, std::string_view text, social::TextStyle style) {
    social::styledText(batch, box.x + (box.w - social::styledWidth(text, style)) / 2, y, text, style);
}

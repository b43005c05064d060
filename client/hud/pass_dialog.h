#pragma once
// The modal purchase dialog: a game pass or developer product that the game
// server offers for Zancoin. An offer shows a question, the item's picture,
// the price and the balance left; "Buy now" or "Cancel" answers the server
// with a "pass_decision"; after "Buy now" it shows "Processing..." for at
// least 350 ms and then the result the server reports, until "OK".
// The session builds one per connection, closed, hands it "pass_offer" and
// "pass_result", gives it every mouse and keyboard event while it is open,
// pumps and draws it once a frame. Main thread only; only the picture
// downloads run on their own tasks.
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "client/draw/paint_batch.h"
#include "client/draw/texture.h"
#include "client/hud/hud.h"
#include "client/hud/wrap_chat.h"
#include "core/json.h"

struct PassDialog {
    using Clock = std::chrono::steady_clock;
    using Box = social::Box;
    using Send = std::function<void(const zan::Json&)>;

    // Shortest time "Processing..." stays up after "Buy now".
    static constexpr std::chrono::milliseconds kProcessingMinimum{350};
    // Longest wait for the server's result after "Buy now": the dialog then
    // closes and gives the player's input back.
    static constexpr std::chrono::seconds kResultWaitLimit{30};

    int state = 0;  // 0 closed, 1 offer shown, 2 processing, 3 result shown
    int token = 0;  // the offer's token, echoed in "pass_decision"
    bool affordable = false;
    std::string title;      // the question, or the result's heading
    std::string priceText;  // the price or test-purchase line (offer)
    std::string infoText;   // the balance or charge line (offer), the result's detail (result)
    Clock::time_point deadline{};  // end of the processing minimum
    // A "pass_result" held back during the processing minimum; null for none.
    // It answers the offer shown when it came: a newer offer drops it.
    zan::Json pending;
    bool isProduct = false;  // a developer product, else a game pass
    // The offer's picture; empty for none. A new offer deletes it, and so
    // does destroying the dialog, which must then happen with the OpenGL
    // context current.
    gl::Texture picture;
    std::future<std::string> pictureDownload;
    double openAnim = 0;  // 0 closed to 1 open
    Clock::time_point lastFrame = Clock::now();  // time of the previous draw
    Clock::time_point waitLimit{};  // when a decision still without result gives up
    // Downloads of pictures that newer offers replaced, still running: they
    // are collected once finished, so that an offer never waits for them.
    // Only destroying the dialog waits for downloads still running.
    std::vector<std::future<std::string>> parkedDownloads;
    std::string waitingPictureUrl;  // the picture to fetch once a download place is free
    std::stop_token downloadStop;   // once requested, the picture downloads end, failed

    // Opens the dialog for a "pass_offer", in any state, replacing what it
    // showed: texts, token, affordability, kind; the previous picture is
    // deleted and the new one's download starts when "image" is true.
    // apiBase has no trailing slash. Needs the OpenGL context only when a
    // picture texture is to be deleted.
    void offer(const zan::Json& message, const std::string& apiBase);

    // The player's answer to the offer: buying shows "Processing..." (state
    // 2), anything else closes the dialog. Sends {"t": "pass_decision",
    // "token", "buy"} through send.
    void decide(bool buy, const Send& send);

    // Applies a "pass_result". "cancelled" only closes a dialog that waits
    // for its result, dropping a result held back for it. Other results
    // arriving during the processing minimum are held back in pending (a
    // later one replaces it); otherwise the dialog shows the result (state
    // 3), whatever it showed before, and drops a result still held back.
    void result(const zan::Json& message);

    // Once a frame: turns a finished picture download into the picture,
    // collects finished parked downloads and starts a waiting one, hands the
    // held-back result over once the processing minimum has passed, and
    // closes a dialog that has waited kResultWaitLimit for its result.
    // Never waits; needs the OpenGL context when a picture is ready.
    void pump();

    // A left press at (x, y) of a w x h window while the dialog is open:
    // "Cancel" and (when affordable) "Buy now" of an offer, "OK" of a
    // result. Presses elsewhere, and every press while processing, do nothing.
    void press(int x, int y, int w, int h, const Send& send);

    // Escape pressed (not a repeat): cancels an offer, closes a dialog that
    // waits for its result or shows one. Nothing is sent but the offer's
    // "pass_decision".
    void escape(const Send& send);

    // Draws the dialog and its open or close animation for a w x h window;
    // nothing once it has faded out. Sets its own 2D state and leaves the
    // depth test on.
    void draw(int w, int h);

    // The panel for a w x h window: 230 to 510 wide, 292 high with an offer
    // or "Processing..." and 208 with a result, 28 more per extra line of the
    // title; centred. Needs the OpenGL context (the font atlases).
    Box panel(int w, int h) const;
    // The left button ("Cancel") and the right one ("Buy now" or "OK").
    Box cancelButton(int w, int h) const;
    Box actionButton(int w, int h) const;

    // A rounded rectangle of corner radius 10, filled.
    static void box(guiclient::PaintBatch& batch, Box box, const guiclient::PaintColour& colour);
    // A button: the rounded shape in blue when primary, else grey, and its
    // text centred.
    static void button(guiclient::PaintBatch& batch, Box box, const char* text, bool primary);
    // The text centred in the box's width with its top at y, in an overlay
    // text style (social::styleSize); the box's y and height are not used.
    static void label(guiclient::PaintBatch& batch, Box box, int y, std::string_view text, social::TextStyle style);

private:
    void startPicture(std::string url);
    void setResultTexts(const zan::Json& message);
};

// The overlays, the purchase dialog and the loading screen as a hostile
// server and a player drive them: the input is a JSON array of steps, each a
// game message (dispatched as the session dispatches it) or one of
//   {"click": [x, y]}   a left press, routed as the session routes it: held
//                       back while loading, to the dialog while it is open,
//                       else to the overlay
//   {"escape": true}    Escape, for the dialog
//   {"window": [w, h]}  the window's size for the clicks that follow
//   {"dt": seconds}     time passes: the overlay's upkeep, the loading
//                       progress and the dialog's own clock move on
// Whatever they hold: the overlay keeps its bounds (at most 4 toasts, never
// two requests of one sender, 80 chat lines, 1 to 3 bubbles per speaker), the
// maximum health is at least 1 and the health bar's fraction within 0..1,
// the selected row is a listed player, the menu's page and the sensitivity
// stay in range, a press does at most one thing, the loading progress and
// fade stay within 0..1 and the fade never stops once begun, and the dialog
// is in one of its states, holds back a result only for a decision and
// always gives the player's input back within its wait limit.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/asset_pump.h"
#include "client/dispatcher.h"
#include "client/loading_state.h"
#include "core/json.h"
#include "core/json_int.h"
#include "fuzz/check.h"
#include "tests/client/message_state.h"

namespace {

using zan::Json;

constexpr int kLargestWindow = 4096;
constexpr double kLongestStep = 60;

struct Player {
    int width = 1280, height = 720;
    int actions = 0;  // messages sent, leaves and settings changes
    FrameClock frame;
    MeshAssets meshes;
};

int coordinate(const Json& value) {
    return std::clamp(zan::jsonInteger<int>(value, 0), -kLargestWindow, 2 * kLargestWindow);
}

// The session's left press.
void click(MessageState& session, Player& player, int x, int y) {
    if (!session.loading.fading) return;
    PassDialog& dialog = session.passDialog;
    if (dialog.state != 0) {
        dialog.press(x, y, player.width, player.height, session.hud.send);
        return;
    }
    session.hud.click(x, y, player.width, player.height, session.status.playerName);
}

// Time passes: the dialog's steady-clock times are moved back by the step,
// as if it had passed, before the frame's upkeep.
void passTime(MessageState& session, Player& player, double seconds) {
    const auto step = std::chrono::duration_cast<PassDialog::Clock::duration>(std::chrono::duration<double>(seconds));
    PassDialog& dialog = session.passDialog;
    dialog.deadline -= step;
    dialog.waitLimit -= step;
    dialog.lastFrame -= step;
    session.now += seconds;
    player.frame.now = session.now;
    player.frame.step();
    session.hud.pump(session.options.api, session.now);
    updateLoading(session.loading, player.meshes, session.hud, player.frame);
    dialog.pump();
}

void checkOverlay(const social::Hud& hud) {
    check(hud.toasts.size() <= 4 && hud.chatHistory.size() <= 80, "the overlay keeps its bounds");
    for (std::size_t i = 0; i < hud.toasts.size(); ++i)
        for (std::size_t j = i + 1; j < hud.toasts.size(); ++j)
            check(hud.toasts[i].badge || hud.toasts[j].badge || hud.toasts[i].id != hud.toasts[j].id,
                  "no two friend requests of one sender");
    check(std::all_of(hud.bubbles.begin(), hud.bubbles.end(),
                      [](const auto& speaker) { return !speaker.second.empty() && speaker.second.size() <= 3; }),
          "every speaker has one to three bubbles");
    check(hud.hpMax >= 1, "the maximum health is at least 1");
    const double fraction = hud.healthFraction();
    check(fraction >= 0 && fraction <= 1, "the health bar's fraction lies within 0..1");
    check(hud.selected == -1 || std::any_of(hud.players.begin(), hud.players.end(),
                                            [&](const social::Entry& entry) { return entry.id == hud.selected; }),
          "the selected row is a listed player");
    check(hud.menuTab == 0 || hud.menuTab == 1, "the menu shows one of its two pages");
    check(hud.menuFirstRow >= 0, "the menu's first row is a row");
    check(hud.settings.cameraSensitivity >= 0 && hud.settings.cameraSensitivity <= 1,
          "the camera sensitivity lies within 0..1");
}

void checkLoading(const loading::Screen& screen, bool wasFading) {
    check(screen.progress >= 0 && screen.progress <= 1 && screen.targetProgress >= 0 && screen.targetProgress <= 1,
          "the loading progress lies within 0..1");
    check(screen.fade >= 0 && screen.fade <= 1, "the loading screen's opacity lies within 0..1");
    check(screen.fading || !wasFading, "the loading screen never comes back");
}

void checkDialog(const PassDialog& dialog) {
    check(dialog.state >= 0 && dialog.state <= 3, "the dialog is in one of its states");
    // Escape closes a dialog that waits; a result held back by then still
    // comes once the processing minimum is over, as a late one would.
    check(dialog.pending.isNull() || dialog.state == 2 || dialog.state == 0,
          "a result is held back only for a decision that waits or was closed");
    check(dialog.openAnim >= 0 && dialog.openAnim <= 1, "the dialog's animation lies within 0..1");
    check(dialog.state != 2 || PassDialog::Clock::now() < dialog.waitLimit, "the dialog gives the input back");
    check(dialog.state != 2 || dialog.waitLimit <= PassDialog::Clock::now() + PassDialog::kResultWaitLimit,
          "the dialog waits for its result no longer than its limit");
}

void step(const Json& input, MessageState& session, Player& player) {
    if (input.at("t").isString()) {
        dispatchMessage(input, session.targets());
        return;
    }
    if (const Json::Array& at = input.at("click").array(); !at.empty()) {
        const int before = player.actions;
        click(session, player, coordinate(at[0]), at.size() > 1 ? coordinate(at[1]) : 0);
        check(player.actions - before <= 1, "a press does at most one thing");
        return;
    }
    if (input.at("escape").boolean(false)) {
        if (session.loading.fading && session.passDialog.state != 0) session.passDialog.escape(session.hud.send);
        return;
    }
    if (const Json::Array& size = input.at("window").array(); !size.empty()) {
        player.width = std::clamp(zan::jsonInteger<int>(size[0], 1280), 1, kLargestWindow);
        if (size.size() > 1) player.height = std::clamp(zan::jsonInteger<int>(size[1], 720), 1, kLargestWindow);
        return;
    }
    if (const Json& dt = input.at("dt"); dt.isNumber()) {
        const double seconds = dt.num(0);
        passTime(session, player, std::isnan(seconds) ? 0 : std::clamp(seconds, 0.0, kLongestStep));
    }
}

}  // namespace

// Pictures are looked for in the per-user cache folder: the run keeps its own
// in a temporary folder, removed when it ends.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    useTemporaryDataHome("zan-overlays-fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Json input;
    if (!readInputJson(data, size, input)) return 0;
    MessageState session;
    Player player;
    session.hud.send = [&player](const Json&) { ++player.actions; };
    session.hud.onLeave = [&player] { ++player.actions; };
    session.hud.onSettingsChanged = [&player] { ++player.actions; };
    for (const Json& each : input.array()) {
        const bool wasFading = session.loading.fading;
        step(each, session, player);
        checkOverlay(session.hud);
        checkLoading(session.loading, wasFading);
        checkDialog(session.passDialog);
    }
    return 0;
}

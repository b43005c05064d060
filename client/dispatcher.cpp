#include "client/dispatcher.h"

#include <cstdio>
#include <future>
#include <string>

#include <SDL.h>

#include "client/hud/pictures.h"
#include "core/json_int.h"

namespace {

using zan::Json;

// Freshness limits of the loading screen's pictures, in seconds.
constexpr double kLogoMaxAge = 86400;
constexpr double kThumbnailMaxAge = 3600;

// The first "welcome" tells the loading screen which game is coming and
// starts the downloads of its pictures.
void showGame(loading::Screen& screen, const std::string& api, double now, const Json& message) {
    if (screen.started) return;
    screen.started = true;
    screen.startedAt = now;
    const Json& game = message.at("game");
    screen.gameName = game.at("name").str();
    screen.creator = game.at("creator").str();
    screen.logoDownload = social::startFetch(api + "/render/favicon.rgba", kLogoMaxAge, screen.downloadStop);
    const int id = zan::jsonInteger<int>(game.at("id"), 0);
    if (id > 0)
        screen.thumbnailDownload = social::startFetch(api + "/render/game/" + std::to_string(id) + ".rgba",
                                                      kThumbnailMaxAge, screen.downloadStop);
}

void welcome(const MessageTargets& targets, const Json& message) {
    SessionStatus& status = targets.status;
    status.welcomed = true;
    status.playerName = message.at("name").str();
    status.text = "playing as " + status.playerName;
    showGame(targets.loading, targets.options.api, targets.now, message);
}

void loadGui(const MessageTargets& targets, const Json& message) {
    targets.loading.guiReceived = true;
    targets.gui.load(message, targets.status.playerName);
}

// A teleport names the next game server; the session ends and main connects
// there with the new options. A message that fails any check is ignored.
void teleport(SessionStatus& status, const Options& options, const Json& message) {
    if (!status.welcomed || !status.running) return;
    const std::string host = message.at("host").str();
    const Json& portValue = message.at("port");
    // A port with a fraction truncates to another number and fails here.
    const int port = zan::jsonInteger<int>(portValue, 0);
    const bool wholePort = portValue.num(0) == port;
    const std::string job = message.at("job_id").str();
    const std::string ticket = message.at("ticket").str();
    if (host.empty() || !wholePort || port < 1 || port > 65535 || job.empty() || job == options.job ||
        ticket.empty())
        return;

    status.teleport = Teleport{host, port, job, ticket};
    status.text = "teleporting";
    status.running = false;
}

void kick(SessionStatus& status, const Json& message) {
    const std::string reason = message.at("reason").str();
    status.text = "kicked: " + reason;
    status.error = reason == "invalid ticket"
                       ? "This play link has expired or was already used. Open the game page and press Play again."
                       : reason;
    std::fprintf(stderr, "%s\n", status.text.c_str());
    std::fflush(stderr);
    status.running = false;
}

// The bar keeps at most kMaxToolSlots slots and kMaxToolNameBytes of each
// name: the rest of a longer list or name is dropped.
void tools(std::vector<ToolSlot>& slots, const Json& message) {
    slots.clear();
    for (const Json& tool : message.at("list").array()) {
        if (slots.size() == kMaxToolSlots) break;
        std::string name = tool.at("n").str();
        if (name.size() > kMaxToolNameBytes) name.resize(kMaxToolNameBytes);
        slots.push_back({std::move(name), tool.at("e").boolean(false)});
    }
}

// A change of maze mode turns the camera to the mode's start view.
void mazeRound(const MessageTargets& targets, const Json& message) {
    if (const auto start = applyMazeRound(message, targets.maze)) turnToStart(targets.controls, *start);
}

void snapshot(const MessageTargets& targets, const Json& message, std::vector<DrawPart> parts) {
    if (!applySnapshot(message, std::move(parts), targets.now, targets.snapshots, targets.lighting)) return;
    ++targets.snapshotCount;
    ++targets.loading.snapshots;
}

// The open purchase dialog is modal: the chat and a TextBox lose the keyboard,
// held keys and looking around end, and the pointer is let go.
void releaseControlsWhileDialogOpen(const MessageTargets& targets) {
    if (targets.passDialog.state == 0) return;
    targets.hud.setChatFocus(false);
    targets.gui.blur(false);
    releaseKeys(targets.controls);
    targets.controls.rightDrag = false;
    targets.controls.mouseLocked = false;
    SDL_SetRelativeMouseMode(SDL_FALSE);
}

// An offer opens the purchase dialog; a result goes to the dialog and to the
// GUI's purchase prompt that asked for it.
void purchase(const MessageTargets& targets, const std::string& type, const Json& message) {
    if (type == "pass_offer") {
        targets.passDialog.offer(message, targets.options.api);
    } else {
        targets.passDialog.result(message);
        targets.gui.passResult(message);
    }
    releaseControlsWhileDialogOpen(targets);
}

bool isOverlayMessage(const std::string& type) {
    for (const char* overlayType : {"players", "friendreq", "badge", "friend_status", "notice", "hp", "chat"})
        if (type == overlayType) return true;
    return false;
}

}  // namespace

void dispatchMessage(ReceivedMessage received, const MessageTargets& targets) {
    if (received.snapshotParts)
        snapshot(targets, received.message, std::move(*received.snapshotParts));
    else
        dispatchMessage(received.message, targets);
}

void dispatchMessage(const Json& message, const MessageTargets& targets) {
    const std::string type = message.at("t").str();
    // "welcome" is the session's and the overlay's.
    if (type == "welcome" || isOverlayMessage(type)) targets.hud.onMessage(message, targets.now);
    if (type == "players") targets.loading.playersReceived = true;
    if (type == "snapshot") snapshot(targets, message, parseSnapshot(message));
    else if (type == "welcome") welcome(targets, message);
    else if (type == "teleport") teleport(targets.status, targets.options, message);
    else if (type == "kick") kick(targets.status, message);
    else if (type == "tools") tools(targets.tools, message);
    else if (type == "maze_round") mazeRound(targets, message);
    else if (type == "gui") loadGui(targets, message);
    else if (type == "guiupdate") targets.gui.updateTree(message);
    else if (type == "surfaceupdate") targets.gui.updateSurfaces(message);
    else if (type == "remote") targets.gui.remote(message);
    else if (type == "pass_offer" || type == "pass_result") purchase(targets, type, message);
    else if (type == "hp") targets.gui.health(message.at("v").num(100), message.at("m").num(100));
}

/*
 * Works out the loading screen once a frame. Finished picture downloads become textures and the
 * missing catalog meshes are counted; both feed one progress value together with what the server
 * has sent. The same inputs choose the status line and start the fade, which is not taken back
 * once started.
 */
#include "client/loading_state.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "client/hud/pictures.h"

namespace {

// The download's picture as a texture, once it has finished; a finished
// download is no longer valid.
void collect(std::future<std::string>& download, gl::Texture& texture) {
    // The validity test comes first because waiting on a future without a state is undefined.
    if (!download.valid() || download.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    texture = social::upload(download.get());
}

}  // namespace

MeshProgress meshProgress(const MeshAssets& assets) {
    MeshProgress progress{assets.wanted.size(), 0};
    for (const unsigned id : assets.wanted)
        if (!assets.meshes.contains(id)) ++progress.pending;
    return progress;
}

void advanceLoading(loading::Screen& screen, MeshProgress meshes, double now, double dt) {
    const double elapsed = now - screen.startedAt;
    const bool picturesSettled = !screen.logoDownload.valid() && !screen.thumbnailDownload.valid() &&
                                 (screen.picturesReady || elapsed > kPictureWait);
    const std::size_t doneMeshes = meshes.total - std::min(meshes.pending, meshes.total);
    // Four parts count beside the meshes: GUI, players, the first four snapshots and the pictures.
    // With 10 meshes, 5 of them pending, GUI and players in, 2 snapshots and the pictures
    // unsettled, that is 7.5 of 14, about 0.54.
    const double parts = static_cast<double>(doneMeshes) + (screen.guiReceived ? 1 : 0) +
                         (screen.playersReceived ? 1 : 0) + std::min(screen.snapshots, 4) / 4.0 +
                         (picturesSettled ? 1 : 0);
    screen.targetProgress = std::clamp(parts / static_cast<double>(meshes.total + 4), 0.0, 1.0);
    // The exponential keeps the easing independent of the frame rate; at 60 frames a second a
    // frame closes about an eighth of the gap.
    screen.progress += (screen.targetProgress - screen.progress) * (1 - std::exp(-8 * dt));

    const bool worldIn = screen.guiReceived && screen.playersReceived && screen.snapshots > 3;
    screen.status = !worldIn ? "Connecting to the world" : meshes.pending > 0 ? "Loading assets" : "Almost ready";

    if (!screen.fading)
        screen.fading = (worldIn && meshes.pending == 0 && picturesSettled && elapsed > kShortestLoading) ||
                        elapsed > kLongestLoading;
    if (screen.fading) screen.fade = std::max(0.0, screen.fade - kFadePerSecond * dt);
    screen.spin += dt;
}

void updateLoading(loading::Screen& screen, const MeshAssets& assets, const social::Hud& hud, const FrameClock& frame) {
    screen.picturesReady = hud.favicon && hud.downloads.empty();
    if (!screen.started) return;
    collect(screen.logoDownload, screen.logo);
    collect(screen.thumbnailDownload, screen.thumbnail);
    advanceLoading(screen, meshProgress(assets), frame.now, frame.dt);
}

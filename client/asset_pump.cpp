/*
 * Each frame, pumpAssets first takes in what has finished and then asks for what the given parts
 * need. A mesh id moves from a job in `jobs` to an entry in `meshes`, and wantMesh checks both, so
 * one id is not downloaded twice at once. Restarts reuse the job's slot.
 */
#include "client/asset_pump.h"

#include <algorithm>
#include <chrono>

#include "client/disk/download_tasks.h"

namespace {

std::future<CatalogMesh> startMeshDownload(const MeshAssets& assets, const std::string& api, unsigned id,
                                           bool wantTexture) {
    // The task holds copies, so it keeps no reference to the caller's string or to `assets`.
    return downloads::start<CatalogMesh>(
        [api, id, wantTexture, stop = assets.stop] { return fetchCatalogMesh(api, id, wantTexture, stop); });
}

// A mesh without texture coordinates counts as complete without its picture. On the fourth attempt
// even an empty mesh passes, and once stored it stops wantMesh from asking again.
bool finished(const MeshJob& job, const CatalogMesh& mesh) {
    const bool complete = !mesh.vertices.empty() && (!job.wantTexture || !mesh.hasUV || !mesh.pixels.empty());
    return complete || job.attempts >= kMaxMeshAttempts;
}

void wantMesh(MeshAssets& assets, const DrawPart& part, const std::string& api) {
    const unsigned id = static_cast<unsigned>(part.mesh);
    assets.wanted.insert(id);
    // An id turned away at the limit is not queued; it gets its chance when a later call meets the
    // part again.
    if (assets.jobs.size() >= kMaxMeshJobs || assets.meshes.contains(id)) return;
    if (std::any_of(assets.jobs.begin(), assets.jobs.end(), [id](const MeshJob& job) { return job.id == id; }))
        return;
    assets.jobs.push_back({id, part.tex, 1, startMeshDownload(assets, api, id, part.tex)});
}

}  // namespace

void collectMeshJobs(MeshAssets& assets, const std::string& api) {
    for (auto it = assets.jobs.begin(); it != assets.jobs.end();) {
        if (it->result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++it;
            continue;
        }
        // get() leaves the future invalid, so the job must be given a new one or erased before the
        // next wait_for.
        CatalogMesh mesh = it->result.get();
        if (!finished(*it, mesh)) {
            ++it->attempts;
            it->result = startMeshDownload(assets, api, it->id, it->wantTexture);
            ++it;
            continue;
        }
        if (const auto [kept, added] = assets.meshes.try_emplace(it->id, std::move(mesh)); added)
            uploadCatalogPicture(kept->second);
        it = assets.jobs.erase(it);
    }
}

void pumpAssets(MeshAssets& assets, clothing::Cache& clothing, const std::vector<DrawPart>& parts,
                const std::string& api) {
    // Collecting first frees job slots for the parts below.
    collectMeshJobs(assets, api);
    clothing.pump();
    if (api.empty()) return;
    for (const DrawPart& part : parts) {
        // Clothing only for the body parts the world pass dresses: a picture
        // that never shows would be dropped as unused and fetched again.
        if (part.hasYaw && part.transparency < 1 && clothing::wornOn(part.name)) {
            clothing.want(api, static_cast<unsigned>(part.shirt));
            clothing.want(api, static_cast<unsigned>(part.pants));
            clothing.want(api, static_cast<unsigned>(part.tshirt));
        }
        if (part.mesh != 0) wantMesh(assets, part, api);
    }
}

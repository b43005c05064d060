#pragma once
// The session's downloads of what the world shows: catalog meshes and
// clothing pictures, started for the parts in view and collected once per
// frame without waiting.
#include <future>
#include <map>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "client/world/catalog_mesh.h"
#include "client/world/clothing.h"
#include "client/world/snapshot.h"

// One catalog-mesh download in flight.
struct MeshJob {
    unsigned id = 0;
    bool wantTexture = false;  // the "tex" flag of the part that asked first
    int attempts = 1;          // downloads started for this job
    std::future<CatalogMesh> result;
};

// Most mesh downloads in flight at once.
constexpr std::size_t kMaxMeshJobs = 6;
// Downloads of one item per session before it is stored as it came.
constexpr int kMaxMeshAttempts = 4;

// The session's catalog meshes. Destroying it waits for running downloads
// and deletes the meshes' textures: main thread, with the OpenGL context
// current.
struct MeshAssets {
    CatalogMeshes meshes;  // finished downloads, never replaced during a session
    std::vector<MeshJob> jobs;               // downloads in flight, oldest first
    std::set<unsigned> wanted;               // every mesh id met in a frame's parts
    std::stop_token stop;                    // once requested, running downloads end, failed
};

// Collects finished mesh downloads, restarting those that came without a
// mesh (or without their wanted picture) until their fourth download, and
// uploads the pictures of the meshes it keeps. A download whose thread
// cannot start has come without a mesh. Needs the OpenGL context current.
void collectMeshJobs(MeshAssets& assets, const std::string& api);

// The frame's asset step: mesh downloads collected, clothing taken in, then
// (with a web API base) the meshes of the frame's parts and the clothing of
// its visible character torsos and limbs asked for.
void pumpAssets(MeshAssets& assets, clothing::Cache& clothing, const std::vector<DrawPart>& parts,
                const std::string& api);

#pragma once
// Catalog meshes: the mesh of a catalog item that a part shows in place of
// its own shape, downloaded from the web API as text (a small subset of the
// Wavefront OBJ format, with an optional colour per vertex), parsed into a
// flat list of triangles scaled into a unit box, with the item's picture
// when the mesh has texture coordinates and the part asks for it.
#include <cstddef>
#include <cstdint>
#include <map>
#include <stop_token>
#include <string>
#include <vector>

#include "client/draw/texture.h"
#include "client/world/snapshot.h"

// One corner of one triangle.
struct CatalogVertex {
    float x = 0, y = 0, z = 0;  // centred on the origin, the largest extent 1
    float r = -1, g = 0, b = 0; // 0..1; r < 0: no colour of its own, the part's colour shows
    float u = 0, v = 0;         // (0, 0) when the corner named none
};

// One item's download. Moved, never copied: a download task hands it over
// through a future, with its picture as pixels; the main thread turns them
// into the texture when it takes the mesh in.
struct CatalogMesh {
    std::vector<CatalogVertex> vertices;  // three per triangle; empty: no usable mesh
    std::string pixels;  // the picture's RGBA rows without the ".rgba" header; emptied once uploaded
    std::uint32_t pixelWidth = 0, pixelHeight = 0;
    gl::Texture texture;  // empty until the pixels are uploaded
    bool hasUV = false;   // a face corner named a valid texture coordinate

    CatalogMesh() = default;
    CatalogMesh(CatalogMesh&&) = default;
    CatalogMesh& operator=(CatalogMesh&&) = default;
    CatalogMesh(const CatalogMesh&) = delete;
    CatalogMesh& operator=(const CatalogMesh&) = delete;
};

// The session's finished downloads by item id.
using CatalogMeshes = std::map<unsigned, CatalogMesh>;

// The item's mesh when it has arrived with at least one vertex, else null
// (also for no meshes at all).
CatalogMesh* loadedMesh(CatalogMeshes* meshes, std::int32_t id);

// Most vertices a mesh may hold (60000 triangles).
constexpr std::size_t kMaxCatalogVertices = 180000;

// Largest side of an item's picture, in pixels.
constexpr unsigned kMaxCatalogPictureSide = 512;

// The mesh of a mesh text, normalised into the unit box. Any bad "v" or "vt"
// line, bad or out-of-range position index, too many triangles or a mesh
// without extent gives the empty mesh; a bad texture coordinate index only
// leaves its corner at (0, 0).
CatalogMesh parseCatalogObj(const std::string& text);

// Downloads one item's mesh ("/items/<id>/mesh" under the API base) through
// the disk cache, and its picture ("/items/<id>/texture?rgba=1") when
// wantTexture is set and the mesh has texture coordinates. Blocking, for a
// download task; never throws: a failure gives a mesh without vertices, and
// so does a download that stop ended.
CatalogMesh fetchCatalogMesh(const std::string& api, unsigned id, bool wantTexture, std::stop_token stop = {});

// Turns the mesh's picture, when it came with one, into its texture (RGBA,
// repeating, filtered linearly) and lets the pixels go. Main thread, with the
// OpenGL context current.
void uploadCatalogPicture(CatalogMesh& mesh);

// Draws the mesh stretched to the part's size in the current transform, with
// its texture or its vertex colours, falling back to the part's colour, on
// both sides of every triangle.
void drawCatalogMesh(const CatalogMesh& mesh, const DrawPart& part);

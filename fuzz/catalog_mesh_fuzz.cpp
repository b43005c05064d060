// The catalog mesh reader on any text. A mesh is whole triangles, at most
// 180,000 vertices, every position finite and inside the unit box with its
// largest extent 1; a rejected text gives the empty mesh with nothing set.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "client/world/catalog_mesh.h"
#include "fuzz/check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const CatalogMesh mesh = parseCatalogObj(inputText(data, size));
    check(mesh.pixels.empty() && mesh.pixelWidth == 0 && mesh.pixelHeight == 0 && !mesh.texture,
          "the reader sets no picture");
    check(mesh.vertices.size() % 3 == 0, "the vertices are whole triangles");
    check(mesh.vertices.size() <= kMaxCatalogVertices, "at most 180,000 vertices");
    if (mesh.vertices.empty()) {
        check(!mesh.hasUV, "the empty mesh has no texture coordinates");
        return 0;
    }
    float low[3] = {1, 1, 1}, high[3] = {-1, -1, -1};
    for (const CatalogVertex& v : mesh.vertices) {
        const float position[3] = {v.x, v.y, v.z};
        for (int axis = 0; axis < 3; ++axis) {
            check(std::isfinite(position[axis]), "positions are finite");
            check(std::abs(position[axis]) <= 0.5f + 1e-5f, "positions lie in the unit box");
            low[axis] = std::min(low[axis], position[axis]);
            high[axis] = std::max(high[axis], position[axis]);
        }
        check(v.r < 0 || (std::isfinite(v.r) && std::isfinite(v.g) && std::isfinite(v.b)), "colours are finite");
        check(std::isfinite(v.u) && std::isfinite(v.v), "texture coordinates are finite");
    }
    const float extent = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
    check(std::abs(extent - 1) <= 1e-3f, "the largest extent is 1");
    return 0;
}

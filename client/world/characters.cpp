/*
 * Places parts with OpenGL matrix calls and feeds the built-in body meshes to the part batch.
 * placePart hands a part with a yaw to placeCharacterPart, which adds the pose from limbAngle; the
 * matrix is multiplied and never pushed or popped, so that is left to the caller. drawMesh takes
 * its triangles from a cache that indexedMesh fills on first use and keeps for the life of the
 * program, without a lock.
 */
#include "client/world/characters.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <vector>

#include <SDL_opengl.h>

#include "client/world/character_meshes.h"
#include "client/world/part_batch.h"

namespace {

constexpr double kDegrees = 180 / std::numbers::pi;

// +1 for the limbs that swing forward first, -1 for the others, 0 for parts
// that are no limb.
int limbSign(const std::string& name) {
    if (name == "Left Arm" || name == "Right Leg") return 1;
    if (name == "Right Arm" || name == "Left Leg") return -1;
    return 0;
}

bool isArm(const std::string& name) {
    return name == "Left Arm" || name == "Right Arm";
}

// How far the shoulder drops for a held tool: half the arm's depth times the
// sine of its angle, nothing for an arm held backwards.
double shoulderDrop(const DrawPart& part) {
    // With a depth of 1, an arm held at 90 degrees drops by 0.5; at -30 the sine is negative and
    // the drop is 0.
    return part.size.z / 2 * std::max(std::sin(part.armAngle / kDegrees), 0.0);
}

// A mesh table with each distinct vertex (position and normal) once and its
// triangles as indices, in the table's order: the same triangles with less
// to transform.
struct IndexedMesh {
    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;
};

// The table's address is the key and count matters only on the first call, so a table must stay in
// memory and come with the same count each time. Map nodes do not move, so returned references
// stay valid as meshes are added.
const IndexedMesh& indexedMesh(const float* table, std::size_t count) {
    static std::map<const float*, IndexedMesh> meshes;
    auto [found, added] = meshes.try_emplace(table);
    IndexedMesh& mesh = found->second;
    if (!added) return mesh;
    constexpr std::size_t n = zan::noob::kFloatsPerVertex;
    std::map<std::array<float, n>, std::uint32_t> seen;
    for (std::size_t i = 0; i < count; ++i) {
        std::array<float, n> vertex;
        std::copy_n(table + i * n, n, vertex.begin());
        // The size before insertion is the new vertex's index: three distinct vertices get 0, 1
        // and 2, and a repeat of the first yields 0 again.
        const auto [at, fresh] = seen.try_emplace(vertex, static_cast<std::uint32_t>(seen.size()));
        if (fresh) mesh.vertices.insert(mesh.vertices.end(), vertex.begin(), vertex.end());
        mesh.indices.push_back(at->second);
    }
    return mesh;
}

}  // namespace

double limbAngle(const DrawPart& part, const WalkState& walk) {
    const int c = limbSign(part.name);
    if (c == 0) return 0;
    const double air = walkValue(walk.airBlend, part.model);
    // At phase pi/2 and full walk amount this is 45 on the ground and 22.5 at an air blend of 0.5,
    // where the left arm ends at 22.5 + 75 = 97.5.
    const double swing =
        std::sin(walkValue(walk.walkPhase, part.model)) * 45 * walkValue(walk.walkAmount, part.model) * (1 - air);
    if (isArm(part.name)) return part.hasArm ? part.armAngle : c * swing + 150 * air;
    return c * swing - 25 * c * air;
}

void placeCharacterPart(const DrawPart& part, const WalkState& walk) {
    const zan::Vec3& o = part.origin;
    const zan::Vec3& p = part.position;
    // The last call acts on the vertices first: the part is set at its offset from the origin,
    // turned, then carried to the origin.
    glTranslated(o.x, o.y, o.z);
    glRotated(part.yaw * kDegrees, 0, 1, 0);
    glTranslated(p.x - o.x, p.y - o.y, p.z - o.z);
    if (limbSign(part.name) == 0) return;

    const double angle = limbAngle(part, walk);
    // The turn happens about the limb's top: a limb 2 high moves its pivot up by 1 and back down
    // after the rotation. The shoulder drop comes before the rotation, so it follows the
    // character's vertical and not the arm's.
    glTranslated(0, part.size.y / 2, 0);
    if (isArm(part.name) && part.hasArm) glTranslated(0, -shoulderDrop(part), 0);
    // A positive angle turns the limb's lower end towards -z.
    glRotated(angle, 1, 0, 0);
    glTranslated(0, -part.size.y / 2, 0);
}

void placePart(const DrawPart& part, const WalkState& walk) {
    if (part.hasYaw) return placeCharacterPart(part, walk);
    glTranslated(part.position.x, part.position.y, part.position.z);
    glRotated(part.rotation.y, 0, 1, 0);
    glRotated(part.rotation.x, 1, 0, 0);
    glRotated(part.rotation.z, 0, 0, 1);
}

bool drawCharMesh(const std::string& name, const zan::Vec3& size, const zan::Color3& colour) {
    using namespace zan::noob;
    if (name == "Head") {
        drawMesh(headData.data(), kHeadVertices, {kHeadWidth, kHeadHeight, kHeadWidth}, size, colour);
        return true;
    }
    if (name == "Torso") {
        drawMesh(torsoData.data(), kBoxVertices, torsoSize, size, colour);
        return true;
    }
    if (limbSign(name) != 0) {
        drawMesh(limbData.data(), kBoxVertices, limbSize, size, colour);
        return true;
    }
    return false;
}

void drawMesh(const float* table, std::size_t count, const std::array<float, 3>& baseSize,
              const zan::Vec3& size, const zan::Color3& colour) {
    // Only positions are scaled; normals pass as the table has them.
    const double sx = size.x / baseSize[0], sy = size.y / baseSize[1], sz = size.z / baseSize[2];
    const IndexedMesh& mesh = indexedMesh(table, count);
    drawShape(colour, [&](PartBatch& batch) {
        for (std::size_t i = 0; i < mesh.vertices.size(); i += zan::noob::kFloatsPerVertex) {
            const float* v = &mesh.vertices[i];
            batch.vertex(sx * v[0], sy * v[1], sz * v[2], v[3], v[4], v[5]);
        }
        for (std::size_t i = 0; i < mesh.indices.size(); i += 3)
            batch.triangle(mesh.indices[i], mesh.indices[i + 1], mesh.indices[i + 2]);
    });
}

/*
 * Turns characters that have just died into flying pieces, moves them and draws them. updateDebris
 * compares this frame's health with the living poses saved in the previous one, calls burst for
 * each character that died, saves the new poses and then calls moveDebris. The pieces vector stays
 * in order of creation, which lets burst trim the oldest from its front. drawDebris changes no
 * piece: it batches the shapes first and draws the faces in a second pass.
 */
#include "client/world/debris.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <SDL_opengl.h>

#include "client/world/character_meshes.h"
#include "client/world/characters.h"
#include "client/world/faces.h"
#include "client/world/ground.h"
#include "client/world/part_batch.h"

namespace {

constexpr double kGravity = 70;
constexpr double kBounce = 0.35;
// This and the spin loss apply once per step that touches the ground, not per second.
constexpr double kSlide = 0.82;
constexpr double kSpinLoss = 0.85;
constexpr double kShrinkTime = 0.8;

// Where a character part's centre stands in the world, turned by its yaw.
zan::Vec3 worldCentre(const DrawPart& part) {
    // The same turn as placeCharacterPart makes, so a piece starts where its part stood: at a yaw
    // of 90 degrees an offset of +1 in x becomes -1 in z.
    const double dx = part.position.x - part.origin.x, dz = part.position.z - part.origin.z;
    const double c = std::cos(part.yaw), s = std::sin(part.yaw);
    return {part.origin.x + dx * c + dz * s, part.position.y, part.origin.z - dx * s + dz * c};
}

}  // namespace

void updateDebris(DebrisState& debris, const std::vector<DrawPart>& parts, double dt) {
    std::map<std::string, bool> alive;
    for (const DrawPart& part : parts)
        if (part.hasYaw && part.hp >= 0) alive[part.model] = part.hp > 0;

    std::map<std::string, std::vector<DrawPart>> living;
    for (const DrawPart& part : parts) {
        if (!part.hasYaw || part.transparency >= 1) continue;
        const auto found = alive.find(part.model);
        if (found != alive.end() && found->second) living[part.model].push_back(part);
    }
    // This must run before livingParts is replaced, as it needs the last living pose. A character
    // absent from the snapshot does not burst, and a dead one is not saved again, so it bursts
    // once.
    for (const auto& [model, character] : debris.livingParts) {
        const auto found = alive.find(model);
        if (found != alive.end() && !found->second) burst(debris, character, parts);
    }
    debris.livingParts = std::move(living);
    moveDebris(debris.pieces, dt);
}

void burst(DebrisState& debris, const std::vector<DrawPart>& character, const std::vector<DrawPart>& parts) {
    if (character.empty()) return;
    // The origin stands in for the centre when no visible torso was saved.
    zan::Vec3 centre = character.front().origin;
    for (const DrawPart& part : character)
        if (part.name == "Torso") centre = part.position;
    const double ground = groundUnder(parts, centre.x, centre.z, centre.y + 0.5, centre.y - 3);

    std::uniform_real_distribution<double> draw(-1, 1);
    for (const DrawPart& part : character) {
        Debris piece;
        piece.part = part;
        piece.position = worldCentre(part);
        const double ex = piece.position.x - centre.x, ez = piece.position.z - centre.z;
        // The floor of 0.3 prevents 0 / 0 for the torso, whose offset is zero; it gets no outward
        // push, only the random drift.
        const double r = std::max(std::hypot(ex, ez), 0.3);
        double u[7];
        for (double& value : u) value = draw(debris.random);
        const double push = 9 + 7 * std::abs(u[0]);
        // Outward speed is 9 to 16, sideways drift up to 7 on each axis, and upward speed 18 to
        // 32, enough to rise roughly 2.3 to 7.3 units against gravity.
        piece.velocity = {ex / r * push + 7 * u[1], 18 + 14 * std::abs(u[3]), ez / r * push + 7 * u[2]};
        piece.spin = {540 * u[4], 540 * u[5], 540 * u[6]};
        piece.ground = ground;
        debris.pieces.push_back(std::move(piece));
    }
    // With 2006 pieces the first 6 go.
    if (debris.pieces.size() > kMaxDebrisPieces)
        debris.pieces.erase(debris.pieces.begin(),
                            debris.pieces.begin() + static_cast<std::ptrdiff_t>(debris.pieces.size() - kMaxDebrisPieces));
}

void moveDebris(std::vector<Debris>& pieces, double dt) {
    for (Debris& piece : pieces) piece.age += dt;
    std::erase_if(pieces, [](const Debris& piece) { return piece.age > kDebrisLifetime; });
    for (Debris& piece : pieces) {
        zan::Vec3& p = piece.position;
        zan::Vec3& v = piece.velocity;
        v.y -= kGravity * dt;
        p.x += v.x * dt;
        p.y += v.y * dt;
        p.z += v.z * dt;
        // Half the smaller of width and height, whatever the tumble: a 1 x 2 limb rests 0.5 above
        // the ground.
        const double rest = piece.ground + std::min(piece.part.size.x, piece.part.size.y) / 2;
        if (p.y < rest) {
            p.y = rest;
            // Landing at 10 units per second rebounds at 3.5. Rebounds below 2 are cut to 0, or
            // gravity would keep a resting piece hopping; it still dips under the rest height each
            // step, so slide and spin go on fading.
            if (v.y < 0) v.y = -kBounce * v.y;
            if (std::abs(v.y) < 2) v.y = 0;
            v.x *= kSlide;
            v.z *= kSlide;
            piece.spin = {piece.spin.x * kSpinLoss, piece.spin.y * kSpinLoss, piece.spin.z * kSpinLoss};
        }
        piece.angles = {piece.angles.x + piece.spin.x * dt, piece.angles.y + piece.spin.y * dt,
                        piece.angles.z + piece.spin.z * dt};
    }
}

void drawDebris(const std::vector<Debris>& pieces, CatalogMeshes* meshes, unsigned int partTexture, PartBatch& batch,
                std::vector<PlacedFace>& faces) {
    faces.clear();
    glBindTexture(GL_TEXTURE_2D, partTexture);
    batch.open();
    for (const Debris& piece : pieces) {
        // Full size until 4.2 seconds, then linear: at 4.6 the scale is 0.4 / 0.8 = 0.5.
        const double shrink = piece.age > kDebrisLifetime - kShrinkTime ? (kDebrisLifetime - piece.age) / kShrinkTime : 1;
        if (shrink <= 0) continue;
        const DrawPart& part = piece.part;
        const zan::Vec3 size{part.size.x * shrink, part.size.y * shrink, part.size.z * shrink};
        glPushMatrix();
        glTranslated(piece.position.x, piece.position.y, piece.position.z);
        glRotated(part.yaw * 180 / std::numbers::pi, 0, 1, 0);
        glRotated(piece.angles.x, 1, 0, 0);
        glRotated(piece.angles.y, 0, 1, 0);
        glRotated(piece.angles.z, 0, 0, 1);
        if (part.mesh != 0) {
            if (CatalogMesh* mesh = loadedMesh(meshes, part.mesh)) {
                // The catalog mesh is drawn from the part itself, whose size is unshrunk, so the
                // matrix does the shrinking; the other shapes take the reduced size.
                glScaled(shrink, shrink, shrink);
                drawCatalogMesh(*mesh, part);
                // Later shapes need the part texture again, whatever the catalog mesh bound.
                glBindTexture(GL_TEXTURE_2D, partTexture);
            }
        } else if (part.name == "Head") {
            // Hundreds of heads may fly at once: theirs is the coarse outline.
            drawMesh(zan::noob::coarseHeadData.data(), zan::noob::kCoarseHeadVertices,
                     {zan::noob::kHeadWidth, zan::noob::kHeadHeight, zan::noob::kHeadWidth}, size, part.colour);
        } else if (!drawCharMesh(part.name, size, part.colour)) {
            drawBox(size, part.colour);
        }
        if (part.name == "Head" && part.face != "none") {
            // The face name is a pointer into the piece, valid only while the pieces vector is
            // unchanged; the list is cleared at the start of the next call.
            PlacedFace face{{}, size, &part.face};
            glGetDoublev(GL_MODELVIEW_MATRIX, face.matrix.data());
            faces.push_back(face);
        }
        glPopMatrix();
    }
    batch.close();
    // A face blends over its head, which the closed batch has drawn by now.
    for (const PlacedFace& face : faces) {
        glPushMatrix();
        // The saved matrix already contains the camera, so it replaces the current one;
        // multiplying would apply the camera twice.
        glLoadMatrixd(face.matrix.data());
        // The same coarse table as the head's, so the face follows the surface it lies on.
        drawFace(face.size, *face.face, zan::noob::coarseHeadData.data(), zan::noob::kCoarseHeadVertices);
        glPopMatrix();
    }
}

#pragma once
// Dying characters burst: when a character's health drops to 0, each of its
// parts becomes a piece that flies outward, falls, bounces, slides to rest
// and shrinks away five seconds later.
#include <array>
#include <cstddef>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "client/world/catalog_mesh.h"
#include "client/world/part_batch.h"
#include "client/world/snapshot.h"

// One flying piece.
struct Debris {
    DrawPart part;       // the character part at the moment of death
    zan::Vec3 position;  // world position of its centre
    zan::Vec3 velocity;  // units per second
    zan::Vec3 angles;    // tumble about x, y, z in degrees
    zan::Vec3 spin;      // degrees per second
    double ground = 0;   // the height it rests on
    double age = 0;      // seconds since it was made
};

constexpr double kDebrisLifetime = 5;
// The most pieces flying at once. Characters whose health a server toggles
// between full and 0 burst every other frame; past this many pieces the
// oldest go first, so the world pass draws a bounded number.
constexpr std::size_t kMaxDebrisPieces = 2000;

struct DebrisState {
    // The previous frame's visible parts of every living character.
    std::map<std::string, std::vector<DrawPart>> livingParts;
    std::vector<Debris> pieces;  // in the order they were made
    std::mt19937 random{std::random_device{}()};
};

// Finds the characters whose health went from above 0 to 0 since the
// previous frame and turns their last living pose into pieces, then moves
// every piece by dt.
void updateDebris(DebrisState& debris, const std::vector<DrawPart>& parts, double dt);

// The pieces of one character's parts, resting on what lies under its torso,
// appended to the pieces; the oldest pieces beyond kMaxDebrisPieces go.
void burst(DebrisState& debris, const std::vector<DrawPart>& character, const std::vector<DrawPart>& parts);

// Moves, bounces and ages every piece, dropping those older than 5 s.
void moveDebris(std::vector<Debris>& pieces, double dt);

// A face to lay over a piece's head once the heads are drawn.
struct PlacedFace {
    std::array<double, 16> matrix;  // the piece's model-view matrix, column-major
    zan::Vec3 size;                 // the head's size, shrunk
    const std::string* face;        // the piece's face name
};

// Draws the pieces, lit and fogged like the parts, without clothing, a head
// with the coarse outline of the head; a piece whose catalog mesh is not in
// `meshes` (or with no meshes) is invisible.
// Their shapes go through batch in one draw, and then their faces, placed
// in `faces` (the storage of the last frame's).
void drawDebris(const std::vector<Debris>& pieces, CatalogMeshes* meshes, unsigned int partTexture, PartBatch& batch,
                std::vector<PlacedFace>& faces);

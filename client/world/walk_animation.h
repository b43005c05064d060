#pragma once
// How far each character is through its walk cycle and its in-the-air pose,
// advanced once per frame from how its torso moved. Keyed by the model
// string (the player's name) that all parts of a character carry; a missing
// entry reads as 0.
#include <map>
#include <string>
#include <vector>

#include "client/world/snapshot.h"
#include "core/value.h"

struct WalkState {
    std::map<std::string, double> walkPhase;   // radians; the limb swing is its sine
    std::map<std::string, double> walkAmount;  // 0..1: how much of the swing shows
    std::map<std::string, double> airBlend;    // 0..1: how far into the air pose
    std::map<std::string, zan::Vec3> lastTorsoOrigin;  // the torso's origin in the previous frame
};

// Advances every character whose "Torso" is among the parts by the frame
// step dt; snapshots is the number of snapshots received so far (walking
// and jumping show only once there were two). A character with no part in
// the list is forgotten, so the state holds only characters in view however
// many model names a server has sent.
void advanceWalk(WalkState& walk, const std::vector<DrawPart>& parts, double dt, int snapshots);

// The character's value in one of the walk maps; 0 when it has none.
double walkValue(const std::map<std::string, double>& values, const std::string& model);

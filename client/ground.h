#pragma once
// What a point rests on: the tops of the plain parts beneath it.
#include <vector>

#include "client/snapshot.h"

// The highest top (p.y + s.y/2) of a plain part (no yaw, any transparency)
// whose footprint holds (x, z) and whose top is at most highestTop, or
// `start` when it is higher than every such top.
double groundUnder(const std::vector<DrawPart>& parts, double x, double z, double highestTop, double start);

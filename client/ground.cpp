/*
 * Goes through the parts once, raising the ground to each fitting top that is higher than the best
 * so far.
 */
#include "client/ground.h"

#include <cmath>

double groundUnder(const std::vector<DrawPart>& parts, double x, double z, double highestTop, double start) {
    double ground = start;
    for (const DrawPart& q : parts) {
        if (q.hasYaw) continue;
        const double top = q.position.y + q.size.y / 2;
        if (top > highestTop || top <= ground) continue;
        // A point exactly on a footprint's edge still counts as over the part.
        if (std::abs(x - q.position.x) <= q.size.x / 2 && std::abs(z - q.position.z) <= q.size.z / 2) ground = top;
    }
    return ground;
}

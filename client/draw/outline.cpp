#include "client/draw/outline.h"

#include <algorithm>
#include <cmath>

namespace guiclient {

namespace {

constexpr int kPointsPerCorner = 7;

// The unit-circle points of the four corners, in outline order: every item
// of every frame asks for the same 28 angles.
struct CornerAngles {
    double cos[4][kPointsPerCorner];
    double sin[4][kPointsPerCorner];
    CornerAngles() {
        constexpr double kDegree = 3.14159265358979323846 / 180;
        for (int corner = 0; corner < 4; ++corner)
            for (int i = 0; i < kPointsPerCorner; ++i) {
                const double angle = (-90 + corner * 90 + i * 15) * kDegree;
                cos[corner][i] = std::cos(angle);
                sin[corner][i] = std::sin(angle);
            }
    }
};

const CornerAngles kAngles;

}  // namespace

double heldRadius(double w, double h, double radius) {
    return std::min(std::min(w, h) / 2, std::max(radius, 0.0));
}

Outline roundedPath(double x, double y, double w, double h, double radius) {
    const double r = heldRadius(w, h, radius);
    // Top right, bottom right, bottom left, top left.
    const double centres[4][2] = {{x + w - r, y + r}, {x + w - r, y + h - r}, {x + r, y + h - r}, {x + r, y + r}};
    Outline outline;
    outline.reserve(kRoundedPathPoints);
    for (int corner = 0; corner < 4; ++corner)
        for (int i = 0; i < kPointsPerCorner; ++i)
            outline.emplace_back(centres[corner][0] + r * kAngles.cos[corner][i],
                                 centres[corner][1] + r * kAngles.sin[corner][i]);
    return outline;
}

}  // namespace guiclient

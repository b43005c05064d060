/*
 * Lays out a rounded rectangle as a loop of points, corner by corner, and fills a loop straight
 * away as a triangle fan around a given centre. The fan covers the shape properly when every
 * outline point can be seen from that centre, as in a convex outline.
 */
#include "client/gui/outline.h"

#include <algorithm>
#include <cmath>

#include <SDL_opengl.h>

#include "client/draw/primitives.h"

namespace guiclient {

Outline roundedPath(double x, double y, double w, double h, double radius) {
    constexpr double kDegree = 3.14159265358979323846 / 180;
    // Limited to half the shorter side so that opposite arcs cannot overlap: 100 x 20 with radius
    // 15 gets 10.
    const double r = std::min(std::min(w, h) / 2, std::max(radius, 0.0));
    struct Corner {
        double cx, cy, startDegrees;
    };
    const Corner corners[4] = {{x + w - r, y + r, -90},
                               {x + w - r, y + h - r, 0},
                               {x + r, y + h - r, 90},
                               {x + r, y + r, 180}};
    Outline outline;
    outline.reserve(kRoundedPathPoints);
    for (const Corner& corner : corners) {
        for (int i = 0; i <= 6; ++i) {
            const double angle = (corner.startDegrees + i * 15) * kDegree;
            outline.emplace_back(corner.cx + r * std::cos(angle), corner.cy + r * std::sin(angle));
        }
    }
    return outline;
}

void fillPath(const Outline& outline, double cx, double cy, double r, double g, double b, double a) {
    glColor4d(r, g, b, a * mazeHud::alphaScale);
    glBegin(GL_TRIANGLE_FAN);
    glVertex2d(cx, cy);
    for (const auto& [px, py] : outline) glVertex2d(px, py);
    // The loop holds its first point once, so repeating it adds the last wedge.
    glVertex2d(outline.front().first, outline.front().second);
    glEnd();
}

}  // namespace guiclient

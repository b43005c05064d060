/*
 * Turns a style name, a direction name and a position into eased progress. The public function
 * clamps the position, answers Linear and Bounce itself and leaves the other styles to a helper
 * that knows only their "In" form; the other directions come from mirroring or halving that form.
 * No state is kept between calls.
 */
#include "script/easing.h"

#include <cmath>

namespace zan::gui {

namespace {

// The constants as the curves were first written down: kPi is short of the
// double nearest to pi, and the elastic period is two thirds of it.
constexpr double kPi = 3.14159265358979;
constexpr double kElasticFactor = 2.0943951023931935;

double easeIn(const std::string& style, double t) {
    if (style == "Quad") return t * t;
    if (style == "Cubic") return t * t * t;
    if (style == "Quart") return t * t * t * t;
    if (style == "Quint") return t * t * t * t * t;
    if (style == "Sine") return 1 - std::cos(t * kPi * 0.5);
    // The power alone would give 2^-10, about 0.001, at 0, so the start is answered apart to be
    // exactly 0.
    if (style == "Exponential") return t == 0 ? 0 : std::pow(2.0, 10 * (t - 1));
    if (style == "Back") return t * t * (2.70158 * t - 1.70158);
    if (style == "Circular") return 1 - std::sqrt(1 - t * t);
    if (style == "Elastic") {
        if (t == 0 || t == 1) return t;
        return -std::pow(2.0, 10 * t - 10) * std::sin((10 * t - 10.75) * kElasticFactor);
    }
    return t;
}

// Four arcs of one parabola, each shifted to begin where the last reached 1. At t = 0.5 the second
// applies: u is about -0.045, giving 0.015625 + 0.75 = 0.765625.
double bounceOut(double t) {
    if (t < 0.36363636363636365) return 7.5625 * t * t;
    if (t < 0.7272727272727273) {
        const double u = t - 0.5454545454545454;
        return 7.5625 * u * u + 0.75;
    }
    if (t < 0.9090909090909091) {
        const double u = t - 0.8181818181818182;
        return 7.5625 * u * u + 0.9375;
    }
    const double u = t - 0.9545454545454546;
    return 7.5625 * u * u + 0.984375;
}

}  // namespace

double ease(const std::string& style, const std::string& direction, double x) {
    const double t = x < 0 ? 0 : (x > 1 ? 1 : x);
    if (style == "Linear") return t;
    if (style == "Bounce") {
        if (direction == "Out") return bounceOut(t);
        if (direction == "In") return 1 - bounceOut(1 - t);
        return t < 0.5 ? (1 - bounceOut(1 - 2 * t)) * 0.5 : (bounceOut(2 * t - 1) + 1) * 0.5;
    }
    if (direction == "In") return easeIn(style, t);
    if (direction == "Out") return 1 - easeIn(style, 1 - t);
    // Each half runs the curve at double speed and half height, the second mirrored. Quad gives
    // 0.5 * 0.25 = 0.125 at t = 0.25 and 1 - 0.125 = 0.875 at t = 0.75.
    return t < 0.5 ? easeIn(style, 2 * t) * 0.5 : 1 - 0.5 * easeIn(style, 2 - 2 * t);
}

}  // namespace zan::gui

#pragma once
// The easing curves of tweens: the share of the way from start to goal at
// position x (clamped to 0..1) of a pass, by style and direction name.
// Unknown styles run linearly, unknown directions ease in and out; Back and
// Elastic overshoot in between.
#include <string>

namespace zan::gui {

double ease(const std::string& style, const std::string& direction, double x);

}  // namespace zan::gui

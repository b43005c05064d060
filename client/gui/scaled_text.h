#pragma once
// The size search of TextScaled text.
#include <string>
#include <vector>

namespace guiclient {

// Height of a line of GUI text per unit of text size.
inline constexpr double kLineHeight = 1.15;

// The size text is drawn at, the size its lines are broken at and its
// first lines: all of them when they fit, else as many as fit the height
// and one more.
struct TextBlock {
    double size = 0;
    double breakSize = 0;
    std::vector<std::string> lines;
};

// The largest size, from min(height, 100) down by a factor 0.9, at which the
// text wrapped at spaces (whatever the label's own wrapping) fits width x
// height, with its lines. When none fits within 24 sizes or before the size
// drops below 6, the lines of the last size tried, broken at that size and
// drawn at 0.9 times it. No try breaks more lines than can tell whether
// they fit.
TextBlock fitScaledText(const std::string& text, bool bold, double width, double height);

// The size the search starts from for that height, min(height, 100): no
// size it gives is farther from 0.
double firstScaledSize(double height);

}  // namespace guiclient

/*
 * Bounds the doubles stored in instances and turns lists of sort keys into index orders. The
 * length readers clamp after the typed getter has applied its fallback, so a caller's fallback is
 * bounded too. Sort keys skip the clamp and go on to ascendingOrder, which needs them free of NaN.
 */
#include "gui/gui_numbers.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace zan::gui {

double saneNumber(double x) {
    // Tested first because every comparison with NaN is false, so std::clamp would let it through.
    if (std::isnan(x)) return 0;
    return std::clamp(x, -kMaxLength, kMaxLength);
}

double lengthOf(UDim udim, double s) {
    // Each factor is bounded before multiplying: an infinite scale times 0 would be NaN and lose
    // the offset. With s 200, scale 0.5 and offset 10 the length is 110.
    return saneNumber(saneNumber(s) * saneNumber(udim.scale) + saneNumber(udim.offset));
}

double readNumber(const Instance& inst, const std::string& key, double fallback) {
    return saneNumber(inst.number(key, fallback));
}

UDim readUDim(const Instance& inst, const std::string& key, UDim fallback) {
    const UDim u = inst.udim(key, fallback);
    return {saneNumber(u.scale), saneNumber(u.offset)};
}

UDim2 readUDim2(const Instance& inst, const std::string& key, UDim2 fallback) {
    const UDim2 u = inst.udim2(key, fallback);
    return {{saneNumber(u.x.scale), saneNumber(u.x.offset)}, {saneNumber(u.y.scale), saneNumber(u.y.offset)}};
}

Vec2 readVec2(const Instance& inst, const std::string& key, Vec2 fallback) {
    const Vec2 v = inst.vec2(key, fallback);
    return {saneNumber(v.x), saneNumber(v.y)};
}

double readSortKey(const Instance& inst, const std::string& key, double fallback) {
    const double x = inst.number(key, fallback);
    return std::isnan(x) ? 0 : x;
}

std::vector<std::size_t> ascendingOrder(const std::vector<double>& keys) {
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Most siblings share one key; the sort would still allocate its buffer.
    if (std::is_sorted(keys.begin(), keys.end())) return order;
    // Keys {2, 1, 1} give the order {1, 2, 0}.
    std::stable_sort(order.begin(), order.end(), [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    return order;
}

}  // namespace zan::gui

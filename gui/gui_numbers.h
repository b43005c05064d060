#pragma once
// The numbers the layout reads from GUI instances. Server messages and
// scripts can store any double in a property, so every number is made finite
// and bounded here, before the layout divides by it, converts it to an
// integer or sums many of them: NaN counts as 0, and every number stays
// within +-kMaxLength, so that an infinity reads as the largest or smallest
// length and still meets every limit set for large or small values (a
// transparency of math.huge hides, a corner radius of math.huge rounds).
// Sort keys only lose NaN, which would break the ordering a sort relies on.
#include <cstddef>
#include <string>
#include <vector>

#include "core/instance.h"
#include "core/value.h"

namespace zan::gui {

// Far beyond any real screen or canvas, and small enough that sums and
// products of a few such lengths stay finite and fit an int when drawn.
inline constexpr double kMaxLength = 1e9;

// 0 for NaN, else x held within +-kMaxLength.
double saneNumber(double x);

// The UDim taken against the length s: s * scale + offset, made sane.
double lengthOf(UDim udim, double s);

// The typed getters of Instance, with every component made sane.
double readNumber(const Instance& inst, const std::string& key, double fallback);
UDim readUDim(const Instance& inst, const std::string& key, UDim fallback);
UDim2 readUDim2(const Instance& inst, const std::string& key, UDim2 fallback);
Vec2 readVec2(const Instance& inst, const std::string& key, Vec2 fallback);

// A number to sort by (ZIndex, LayoutOrder, DisplayOrder): NaN reads as 0,
// everything else as stored, infinities included.
double readSortKey(const Instance& inst, const std::string& key, double fallback);

// Indexes 0..n-1 of keys, stably sorted by key ascending (strict less-than:
// equal keys keep their order).
std::vector<std::size_t> ascendingOrder(const std::vector<double>& keys);

}  // namespace zan::gui

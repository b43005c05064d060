#pragma once
// Whole numbers read from server messages. Every JSON number is a double, and
// converting a double that does not fit the target integer type is undefined
// behaviour, so each such conversion checks the range first.
#include <cmath>
#include <concepts>
#include <limits>
#include <optional>
#include <type_traits>
#include <variant>

#include "core/json.h"

namespace zan {

// The number truncated towards zero, when that fits T; nothing for NaN, the
// infinities and values beyond T's range.
template <std::integral T>
    requires(!std::same_as<T, bool>)
std::optional<T> truncatedInteger(double number) {
    const double whole = std::trunc(number);
    // 2^digits is one past T's largest value and exact as a double.
    const double end = std::ldexp(1.0, std::numeric_limits<T>::digits);
    const double lowest = std::is_signed_v<T> ? -end : 0.0;
    if (!(whole >= lowest && whole < end)) return std::nullopt;
    return static_cast<T>(whole);
}

// The value's number truncated to T; the fallback when the value is no
// number or the number does not fit T, just as for a missing member.
template <std::integral T>
    requires(!std::same_as<T, bool>)
T jsonInteger(const Json& value, T fallback) {
    const double* number = std::get_if<double>(&value.value);
    if (!number) return fallback;
    return truncatedInteger<T>(*number).value_or(fallback);
}

}  // namespace zan

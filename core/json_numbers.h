#pragma once
// What the JSON writer and reader share about numbers.
#include <locale.h>

namespace zan::json_numbers {

// Numbers are read and written in the C locale whatever the process locale is.
inline locale_t cLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

// The powers of ten that a double holds exactly.
inline constexpr double exactPowersOf10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace zan::json_numbers

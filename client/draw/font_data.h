#pragma once
// The two TrueType faces the client draws all its text with, compiled into the
// program at build time.
#include <cstddef>

namespace fontData {
extern const unsigned char sourceSansRegular[];
extern const std::size_t sourceSansRegularSize;
extern const unsigned char sourceSansSemibold[];
extern const std::size_t sourceSansSemiboldSize;
}

#pragma once
// The running program's own file.
#include <string>

namespace platform {

// The absolute path of the running executable; empty when it cannot be read.
std::string modulePath();

}  // namespace platform

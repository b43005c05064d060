#pragma once
// Case folding of ASCII letters only, the same in every locale.
#include <string>

// The text with 'A' to 'Z' turned into 'a' to 'z'; all other bytes unchanged.
std::string asciiLower(std::string text);

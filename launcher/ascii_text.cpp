/*
 * Folds capitals in its own by-value copy of the text.
 */
#include "launcher/ascii_text.h"

std::string asciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

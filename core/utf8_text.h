#pragma once
// Editing of UTF-8 text typed by the player.
#include <string>

namespace zan {

// Removes the text's last character: its continuation bytes and the byte
// that leads them. Empty text stays empty.
inline void eraseLastCharacter(std::string& text) {
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
    if (!text.empty()) text.pop_back();
}

}  // namespace zan

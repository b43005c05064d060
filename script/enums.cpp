/*
 * Builds the nested table of enumerations that scripts read. The lists are written out in C++,
 * except for the key codes, which are partly generated; each list becomes a table of its own,
 * stored in an outer table that is left on the stack for the caller. Nothing is kept on the C++
 * side afterwards.
 */
#include "script/enums.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace zan {

namespace {

// One enumeration while the tables are being built: the field name it gets in the outer table, and
// its item names.
struct Enumeration {
    const char* name;
    std::vector<std::string> items;
};

// Gives 63 names: "Unknown", 26 letters, ten digits spelled as words, 14 named keys and F1 to F12.
std::vector<std::string> keyCodes() {
    std::vector<std::string> items{"Unknown"};
    for (char letter = 'A'; letter <= 'Z'; ++letter) items.emplace_back(1, letter);
    for (const char* digit : {"Zero", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"})
        items.emplace_back(digit);
    for (const char* key : {"Space", "Return", "Escape", "Tab", "Backspace", "LeftShift", "RightShift",
                            "LeftControl", "RightControl", "LeftAlt", "Up", "Down", "Left", "Right"})
        items.emplace_back(key);
    for (int f = 1; f <= 12; ++f) items.push_back("F" + std::to_string(f));
    return items;
}

// Creates a table that maps each item name to itself and stores it under
// name in the table on top of the stack.
void pushEnum(lua_State* L, const char* name, const std::vector<std::string>& items) {
    // The size goes in as the hash part, since every key is a string, so filling the table need
    // not grow it.
    lua_createtable(L, 0, static_cast<int>(items.size()));
    for (const std::string& item : items) {
        lua_pushlstring(L, item.data(), item.size());
        // The item's string is on top, so the new table is at -2; setting the field pops the
        // string and leaves the table on top for the next item.
        lua_setfield(L, -2, item.c_str());
    }
    lua_setfield(L, -2, name);
}

}  // namespace

void pushEnums(lua_State* L) {
    const Enumeration enumerations[] = {
        {"NormalId", {"Right", "Top", "Back", "Left", "Bottom", "Front"}},
        {"SurfaceGuiSizingMode", {"FixedSize", "PixelsPerStud"}},
        {"Font", {"SourceSans", "SourceSansBold", "SourceSansSemibold"}},
        {"TextXAlignment", {"Left", "Center", "Right"}},
        {"TextYAlignment", {"Top", "Center", "Bottom"}},
        {"FillDirection", {"Horizontal", "Vertical"}},
        {"HorizontalAlignment", {"Left", "Center", "Right"}},
        {"VerticalAlignment", {"Top", "Center", "Bottom"}},
        {"SortOrder", {"Name", "LayoutOrder"}},
        {"EasingStyle",
         {"Linear", "Sine", "Quad", "Cubic", "Quart", "Quint", "Exponential", "Circular", "Back", "Bounce",
          "Elastic"}},
        {"EasingDirection", {"In", "Out", "InOut"}},
        {"UserInputType", {"MouseButton1", "MouseButton2", "MouseMovement", "MouseWheel", "Keyboard", "None"}},
        {"PlaybackState", {"Begin", "Playing", "Paused", "Cancelled", "Completed"}},
        {"KeyCode", keyCodes()},
    };
    // This table must stay on top throughout the loop, because pushEnum stores into whatever lies
    // there; each call leaves the stack as it found it.
    lua_createtable(L, 0, static_cast<int>(std::size(enumerations)));
    for (const Enumeration& enumeration : enumerations) pushEnum(L, enumeration.name, enumeration.items);
}

}  // namespace zan

#pragma once
// The player's three saved settings and the file "settings.txt" that keeps
// them in the per-user data folder: one line "<shadows> <shift lock>
// <camera sensitivity>\n", for the defaults "1 0 0.5\n".
#include <string>

struct PlayerSettings {
    bool shadows = true;
    bool shiftLock = false;
    double cameraSensitivity = 0.5;  // 0 to 1
};

// The settings line as it is saved (classic "C" number format).
std::string formatSettings(const PlayerSettings& settings);

// The settings of a file's text: two integers and a finite number, each
// integer not 0 meaning on and the number clamped to 0..1. Anything else
// (missing, malformed, out of range) gives the defaults.
PlayerSettings parseSettings(const std::string& text);

// The path of "settings.txt" in the per-user data folder, or "" when there
// is no such folder.
std::string settingsFilePath();

// The settings kept at path; the defaults when the path is empty or the file
// is missing, unreadable or no regular file (a named pipe or a device there
// is never opened). Only the file's first bytes are read, so any file on
// disk is safe to hand it.
PlayerSettings loadSettings(const std::string& path);

// Replaces the file at path with the settings; nothing for an empty path,
// failures are silent.
void saveSettings(const std::string& path, const PlayerSettings& settings);

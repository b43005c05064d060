#pragma once
// The built client started as a player would start it, with its per-user
// folders (crash log, settings, cache) inside a test's folder; `more`
// changes further variables.
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/x_input.h"

inline ChildProcess startPlayer(const TempFolder& folder, const std::vector<std::string>& args,
                                Environment more = {}) {
    more.insert({{"LOCALAPPDATA", folder / "appdata"}, {"XDG_DATA_HOME", folder / "data"}, {"HOME", folder.path()}});
    return ChildProcess(ZAN_PLAYER, args, more);
}

// The client on a display of the test's own, drawn by the software driver;
// not leak-checked, for the driver's caches that it keeps until its module
// is unloaded at exit.
inline ChildProcess startPlayerOn(const OwnDisplay& display, const TempFolder& folder,
                                  const std::vector<std::string>& args) {
    return startPlayer(
        folder, args,
        {{"DISPLAY", display.name()}, {"LIBGL_ALWAYS_SOFTWARE", "1"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
}

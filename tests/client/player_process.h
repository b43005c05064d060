#pragma once
// The built client started as a player would start it, with its per-user
// folders (crash log, settings, cache) inside a test's folder; `more`
// changes further variables.
#include <string>
#include <vector>

#include "tests/support/child_process.h"

inline ChildProcess startPlayer(const TempFolder& folder, const std::vector<std::string>& args,
                                Environment more = {}) {
    more.insert({{"LOCALAPPDATA", folder / "appdata"}, {"XDG_DATA_HOME", folder / "data"}, {"HOME", folder.path()}});
    return ChildProcess(ZAN_PLAYER, args, more);
}

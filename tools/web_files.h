#pragma once
// Which file of the demo web API's folder answers a request target.
#include <string>

namespace gameserver {

// The path under the folder for a request target such as
// "/items/100/texture?rgba=1" ("items/100/texture"; the query is not part of
// it), or "" when the target names no file there: it must begin with '/', and
// every segment be made only of letters, digits, '.', '_' and '-', other than
// "." and "..", so that no target reaches outside the folder.
std::string webFilePath(const std::string& target);

}  // namespace gameserver

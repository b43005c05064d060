#pragma once
// Files that must not be reachable by other users while they are written and used.
#include <string>
#include <string_view>

namespace platform {

// A new folder of mode 0700 under $TMPDIR (else /tmp); empty on failure.
std::string makePrivateTempFolder();

// Creates `path` as a new file (never opening an existing one or following a
// link) of mode 0700, writes all of `bytes` and closes it. True when every
// byte was written; a failed file is removed.
bool createExecutableFile(const std::string& path, std::string_view bytes);

}  // namespace platform

#pragma once
// The last words of a crashing process.
#include <string>

namespace platform {

// Installs a handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT. It
// creates `folder` (one level) and appends the line
// "exception 0x<signal number, 8 hex digits> at <fault address>" to
// `logPath`, then lets the signal end the process as it would have without
// the handler. Both paths are copied now, since the handler may only make
// async-signal-safe calls; an empty logPath writes nothing.
void installCrashHandler(const std::string& folder, const std::string& logPath);

}  // namespace platform

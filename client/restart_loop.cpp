/*
 * Wraps each session in its own try block, so a std::exception that escapes one becomes a log
 * entry and an exit code.
 */
#include "client/restart_loop.h"

#include <exception>
#include <string>

#include "client/crash_log.h"
#include "platform/message_box.h"

int runSessions(const std::function<int(bool& restart)>& runOne, bool timedRun) {
    bool restart = false;
    int exitCode = 1;
    do {
        try {
            exitCode = runOne(restart);
        } catch (const std::exception& error) {
            writeCrashLog(std::string("exception: ") + error.what());
            if (!timedRun)
                platform::showErrorMessage("Zandrel Player",
                                           "The game ran into a problem and had to close. Please try again.");
            // The session may have set restart before it threw; left set, it would send the loop
            // round again.
            restart = false;
            exitCode = 1;
        }
    } while (restart);
    return exitCode;
}

#pragma once
// Running game sessions one after the other.
#include <functional>

// Calls runOne(restart) again for as long as the session that just ended has
// set restart; returns the last session's result. A std::exception that
// escapes a session is written to the crash log, shown in a message box
// (unless timedRun), ends the loop and gives 1.
int runSessions(const std::function<int(bool& restart)>& runOne, bool timedRun);

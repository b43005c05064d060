#pragma once
// The processes of one test's run, found by an entry of their environment
// that the test gives the programs it starts: their children (a forked copy,
// a helper program) inherit it, so that what a program leaves behind is
// found too.
#include <string>
#include <vector>

#include <sys/types.h>

struct MarkedProcess {
    pid_t pid;
    std::string program;                   // the file name of its executable
    std::vector<std::string> commandLine;  // its arguments, argv[0] first
};

// The running processes whose environment holds `entry` ("NAME=value"). One
// that has ended but is not waited for yet (a zombie) has ended.
std::vector<MarkedProcess> processesMarkedBy(const std::string& entry);

// Kills them all (SIGKILL): what a failed test must not leave running.
void killMarkedProcesses(const std::string& entry);

// The programs of those processes still running once they have had time to
// end (a generous bound), separated by spaces; empty when none is. Kills
// what is left, so that a failed test leaves nothing behind.
std::string leftBehind(const std::string& entry);

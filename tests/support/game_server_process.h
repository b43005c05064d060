#pragma once
// The test game server started for one test, on a free port, with a scenario.
#include <memory>
#include <string>
#include <vector>

#include "core/json.h"
#include "tests/support/child_process.h"

class GameServerProcess {
public:
    // Starts the server with the scenario text; started() tells whether it listens.
    GameServerProcess(const TempFolder& folder, const std::string& scenario);
    ~GameServerProcess();

    bool started() const { return process_ != nullptr; }
    int port() const { return port_; }
    // Stops the server (SIGTERM) and returns its exit code.
    int stop();
    // What the server has recorded so far, one JSON object per event.
    std::vector<zan::Json> record() const;

private:
    std::unique_ptr<ChildProcess> process_;
    std::string recordPath_;
    int port_ = 0;
};

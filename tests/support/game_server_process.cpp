/*
 * Runs the game server as a child process and reads back the events it writes to a file. The
 * constructor retries on a new port until a server announces that it listens; after five failures
 * process_ stays null, and stop() must not be called.
 */
#include "tests/support/game_server_process.h"

#include <csignal>
#include <sstream>

GameServerProcess::GameServerProcess(const TempFolder& folder, const std::string& scenario)
    : recordPath_(folder / "record.jsonl") {
    const std::string scenarioPath = folder / "scenario.json";
    writeFile(scenarioPath, scenario);
    // A port found free can be taken before the server opens it; try again then.
    for (int attempt = 0; attempt < 5 && !process_; ++attempt) {
        port_ = freeUdpPort();
        auto process = std::make_unique<ChildProcess>(
            ZAN_GAME_SERVER,
            std::vector<std::string>{"--port", std::to_string(port_), "--scenario", scenarioPath, "--record",
                                     recordPath_});
        // A server that exits early ends the wait at once, and the last check rejects one that
        // printed the line and then died.
        const bool listening = eventually([&] {
            return process->out().find("listening on port") != std::string::npos || !process->running();
        }) && process->running();
        // A server not kept here is killed when the local pointer goes out of scope.
        if (listening) process_ = std::move(process);
    }
}

GameServerProcess::~GameServerProcess() {
    if (process_) stop();
}

int GameServerProcess::stop() {
    process_->signal(SIGTERM);
    process_->wait(std::chrono::seconds(10));
    return process_->exitCode();
}

std::vector<zan::Json> GameServerProcess::record() const {
    std::vector<zan::Json> entries;
    std::string text = readFile(recordPath_);
    // With no newline at all, npos + 1 wraps to 0 and the whole text is dropped.
    text.erase(text.find_last_of('\n') + 1);  // a line still being written is left for later
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) entries.push_back(zan::Json::parse(line));
    return entries;
}

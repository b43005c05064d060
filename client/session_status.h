#pragma once
// Where a session stands with its game server, as the join watchdog and the
// server's "welcome", "kick" and "teleport" messages leave it, and the texts
// that report it when the session ends.
#include <optional>
#include <string>

#include "client/options.h"

// The next game server, named by an accepted "teleport".
struct Teleport {
    std::string host;
    int port = 0;
    std::string job;
    std::string ticket;

    // Rewrites the options so that the next session connects there.
    void applyTo(Options& options) const;
};

struct SessionStatus {
    bool running = true;    // cleared to end the session after the current frame
    bool welcomed = false;  // the server welcomed the player; never cleared again
    std::string playerName; // own player name, from "welcome"
    std::string text = "connecting";  // the status line printed at the end
    std::string error;      // shown in a message box at the end, unless empty
    // Set by an accepted "teleport": the session ends at once, and main
    // connects again with the options rewritten.
    std::optional<Teleport> teleport;
};

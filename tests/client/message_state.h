#pragma once
// The session parts that the server's messages change, as a fresh session
// has them, owned in one place for tests, benchmarks and fuzz targets that
// call the dispatcher without a session.
#include <vector>

#include "client/dispatcher.h"

struct MessageState {
    Options options;
    SessionStatus status;
    std::vector<ToolSlot> tools;
    MazeRound maze;
    Controls controls;
    SnapshotState snapshots;
    zan::LightingParams lighting;
    int snapshotCount = 0;
    social::Hud hud;
    double now = 0;
    guiclient::Gui gui;
    PassDialog passDialog;
    loading::Screen loading;

    // No web API: the loading screen's downloads of a "welcome" fail at once.
    MessageState() { options.api.clear(); }

    MessageTargets targets() {
        return {status, options, now, tools, maze, controls, snapshots, lighting, snapshotCount, gui, hud, passDialog,
                loading};
    }
};

#include "client/dispatcher.h"

#include <cstdio>
#include <numbers>
#include <string>

#include "client/json_int.h"
#include "client/session.h"
#include "client/snapshot_buffer.h"

namespace {

using zan::Json;

void welcome(Session& session, const Json& message) {
    session.welcomed = true;
    session.playerName = message.at("name").str();
    session.status = "playing as " + session.playerName;
}

// A teleport names the next game server; the session ends and main connects
// there with the new options. A message that fails any check is ignored.
void teleport(Session& session, const Json& message) {
    if (!session.welcomed || !session.running) return;
    const std::string host = message.at("host").str();
    const Json& portValue = message.at("port");
    // A port with a fraction truncates to another number and fails here.
    const int port = jsonInteger<int>(portValue, 0);
    const bool wholePort = portValue.num(0) == port;
    const std::string job = message.at("job_id").str();
    const std::string ticket = message.at("ticket").str();
    if (host.empty() || !wholePort || port < 1 || port > 65535 || job.empty() || job == session.options.job ||
        ticket.empty())
        return;

    session.options.host = host;
    session.options.port = port;
    session.options.job = job;
    session.options.ticket = ticket;
    session.status = "teleporting";
    session.restart = true;
    session.running = false;
}

void kick(Session& session, const Json& message) {
    const std::string reason = message.at("reason").str();
    session.status = "kicked: " + reason;
    session.error = reason == "invalid ticket"
                        ? "This play link has expired or was already used. Open the game page and press Play again."
                        : reason;
    std::fprintf(stderr, "%s\n", session.status.c_str());
    std::fflush(stderr);
    session.running = false;
}

void tools(Session& session, const Json& message) {
    session.tools.clear();
    for (const Json& tool : message.at("list").array())
        session.tools.push_back({tool.at("n").str(), tool.at("e").boolean(false)});
}

void mazeRound(Session& session, const Json& message) {
    MazeRound& maze = session.maze;
    const std::string mode = message.at("mode").str();
    if (mode != maze.mode) {
        // Entering, leaving or changing the mode turns the camera to its start view.
        const bool inMaze = mode == "maze";
        session.controls.yaw = inMaze ? std::numbers::pi : 0;
        session.controls.pitch = 0.27;
        session.controls.targetDistance = inMaze ? 9 : 11;
    }
    maze.mode = mode;
    maze.watched = message.at("watch").str();
    maze.round = jsonInteger<int>(message.at("round"), 0);
    maze.countdown = jsonInteger<int>(message.at("countdown"), 0);
    maze.boss = jsonInteger<int>(message.at("boss"), 0);
    maze.hits = jsonInteger<int>(message.at("hits"), 0);
    maze.escape = message.at("escape").boolean(false);
    maze.ending = message.at("ending").boolean(false);
}

void snapshot(Session& session, const Json& message) {
    if (applySnapshot(message, session.now, session.snapshots, session.lighting)) ++session.snapshotCount;
}

}  // namespace

void dispatchMessage(Session& session, const Json& message) {
    const std::string type = message.at("t").str();
    if (type == "snapshot") snapshot(session, message);
    else if (type == "welcome") welcome(session, message);
    else if (type == "teleport") teleport(session, message);
    else if (type == "kick") kick(session, message);
    else if (type == "tools") tools(session, message);
    else if (type == "maze_round") mazeRound(session, message);
}

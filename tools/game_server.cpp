// zangameserver: a game server for tests and demos. It listens for clients,
// plays a scenario to them, moves their characters when the scenario gives
// them some (their parts join every snapshot it sends), and records
// everything they send.
//
//   zangameserver --port N [--scenario FILE] [--record FILE] [--seconds S]
//
// It prints "listening on port N" once clients can connect, and runs until
// SIGINT or SIGTERM, or for S seconds. Exit codes: 0 after a normal stop, 2
// for a bad command line or scenario, 3 when the port cannot be opened.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <variant>

#include "net/net.h"
#include "tools/characters.h"
#include "tools/message_log.h"
#include "tools/scenario.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void requestStop(int) {
    g_stop = 1;
}

struct ServerOptions {
    int port = 7400;
    std::string scenario;
    std::string record;
    double seconds = 0;
};

bool parseOptions(int argc, char** argv, ServerOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return false;
        const std::string value = argv[++i];
        if (arg == "--port") options.port = std::atoi(value.c_str());
        else if (arg == "--scenario") options.scenario = value;
        else if (arg == "--record") options.record = value;
        else if (arg == "--seconds") options.seconds = std::atof(value.c_str());
        else return false;
    }
    return options.port > 0 && options.port <= 65535;
}

gameserver::Scenario loadScenario(const std::string& path) {
    if (path.empty()) return {};
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << file.rdbuf();
    return gameserver::parseScenario(zan::Json::parse(text.str()));
}

}  // namespace

int main(int argc, char** argv) {
    ServerOptions options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: zangameserver --port N [--scenario FILE] [--record FILE] [--seconds S]\n");
        return 2;
    }
    gameserver::Scenario scenario;
    std::optional<gameserver::Characters> characters;
    try {
        scenario = loadScenario(options.scenario);
        if (!scenario.character.isNull()) characters.emplace(scenario.character);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
    gameserver::MessageLog log(options.record);
    if (!log.good()) {
        std::fprintf(stderr, "cannot write %s\n", options.record.c_str());
        return 2;
    }

    zan::NetServer server;
    if (!server.listen(options.port, 32)) {
        std::fprintf(stderr, "cannot listen on port %d\n", options.port);
        return 3;
    }
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    std::printf("listening on port %d\n", options.port);
    std::fflush(stdout);

    gameserver::ScenarioPlayer player(std::move(scenario));
    const auto start = std::chrono::steady_clock::now();
    const auto clock = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    double lastStep = 0;
    while (!g_stop && (options.seconds <= 0 || clock() < options.seconds)) {
        server.poll(
            5,
            [&](int peer, const zan::Json& message, int channel) {
                log.message(peer, clock(), message, channel);
                player.received(peer, message, clock());
                if (characters && characters->received(peer, player.name(peer), message))
                    server.send(peer, characters->toolsMessage(peer), true);
            },
            [&](int peer) {
                log.left(peer, clock());
                player.left(peer);
                if (characters) characters->left(peer);
            });
        const double now = clock();
        if (characters) characters->step(now - lastStep);
        lastStep = now;
        for (gameserver::Action& action : player.due(now)) {
            if (action.disconnect) {
                server.kick(action.peer);
                continue;
            }
            // Every snapshot shows the players' characters beside the scenario's parts.
            if (characters && action.message.at("t").str() == "snapshot") {
                zan::Json::Object& members = std::get<zan::Json::Object>(action.message.value);
                zan::Json::Array parts = members["parts"].array();
                for (zan::Json& part : characters->parts()) parts.push_back(std::move(part));
                members["parts"] = std::move(parts);
            }
            server.send(action.peer, action.message, action.reliable);
        }
    }
    return 0;
}

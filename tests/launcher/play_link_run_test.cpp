// A play link from the browser to the game, with the programs as they are
// built: the build's launcher registered in a throw-away home, the link
// opened by xdg-open, the build's client started beside the launcher and
// joining the test game server.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include <dirent.h>

#include "tests/launcher/launcher_sandbox.h"
#include "tests/support/game_server_process.h"

namespace {

using namespace std::chrono_literals;

// The processes of that program whose environment holds the entry: the
// client the launcher started, which no one waits for.
std::vector<pid_t> processesOf(const std::string& program, const std::string& environmentEntry) {
    const std::filesystem::path wanted = std::filesystem::canonical(program);
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path() / "exe", error) != wanted || error) continue;
        std::ifstream environment(entry.path() / "environ", std::ios::binary);
        for (std::string variable; std::getline(environment, variable, '\0');) {
            if (variable == environmentEntry) {
                found.push_back(std::stoi(name));
                break;
            }
        }
    }
    return found;
}

bool joinedWith(const GameServerProcess& server, const std::string& ticket, const std::string& job) {
    for (const zan::Json& entry : server.record()) {
        const zan::Json& message = entry.at("message");
        if (message.at("t").str() == "join" && message.at("ticket").str() == ticket &&
            message.at("job").str() == job)
            return true;
    }
    return false;
}

TEST(PlayLink, OpenedByXdgOpenStartsTheBuiltClientThatJoinsTheServer) {
    const char* display = std::getenv("DISPLAY");
    ASSERT_TRUE(display && *display) << "this test needs a display";
    const std::string shownOn = display;
    LauncherSandbox sandbox;  // the throw-away home and data folders
    TempFolder folder;
    GameServerProcess server(folder, R"({"rules": []})");
    ASSERT_TRUE(server.started());

    const ProgramResult registered = runProgram(ZAN_LAUNCHER, {"--register"});
    ASSERT_EQ(registered.exitCode, 0) << registered.err;

    // xdg-open in its generic way: no desktop named. The client's drawing
    // leaves caches of the software GL driver that the leak checker cannot
    // tell from its own (see the client's run tests).
    Environment desktop{{"DISPLAY", shownOn}, {"ASAN_OPTIONS", "detect_leaks=0"}, {"BROWSER", std::nullopt},
                        {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}};
    for (const char* name : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                             "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "LXQT_SESSION_CONFIG"})
        desktop[name] = std::nullopt;
    const std::string link = "zandrel-player://play?ticket=link-ticket&host=127.0.0.1&port=" +
                             std::to_string(server.port()) + "&job=link-job";
    ChildProcess opener(programOnPath("xdg-open"), {link}, desktop);
    ASSERT_TRUE(opener.wait(60s));
    EXPECT_EQ(opener.exitCode(), 0) << opener.err();

    // The client starts in the launcher's folder and joins; a sanitizer
    // build takes a while to open its window.
    bool joined = false;
    for (auto limit = std::chrono::steady_clock::now() + 60s; !joined && std::chrono::steady_clock::now() < limit;
         std::this_thread::sleep_for(100ms))
        joined = joinedWith(server, "link-ticket", "link-job");
    const std::string ownEntry = "LOCALAPPDATA=" + sandbox.root() + "/appdata";
    const std::vector<pid_t> clients = processesOf(ZAN_PLAYER, ownEntry);
    EXPECT_TRUE(joined) << opener.out() << opener.err();
    EXPECT_EQ(clients.size(), 1u);
    EXPECT_EQ(sandbox.logLines(), (std::vector<std::string>{"launch: zandrel-player://play", "started zanplayer"}));

    // The client runs on its own; end it as closing its window would.
    for (pid_t client : clients) kill(client, SIGTERM);
    for (auto limit = std::chrono::steady_clock::now() + 20s;
         !processesOf(ZAN_PLAYER, ownEntry).empty() && std::chrono::steady_clock::now() < limit;
         std::this_thread::sleep_for(100ms)) {
    }
    for (pid_t client : processesOf(ZAN_PLAYER, ownEntry)) kill(client, SIGKILL);
}

}  // namespace

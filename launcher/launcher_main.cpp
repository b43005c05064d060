/*
 * Decides what one start of the launcher does and turns the outcome into an exit code.
 * launcherMain handles registration first, then the update check, and only then the web site or a
 * link. A link passes through handleLink, which normalises, logs and checks it before startClient
 * hands it to the client. The file site.txt beside the executable supplies the address for both
 * the update check and the browser.
 */
#include "launcher/launcher_main.h"

#include "launcher/launch_link.h"
#include "launcher/launcher_log.h"
#include "launcher/updater.h"
#include "platform/message_box.h"
#include "platform/module_path.h"
#include "platform/process.h"
#include "platform/url_scheme.h"

#include <cstdio>
#include <fstream>

namespace {

constexpr const char* kBadLinkMessage =
    "Zandrel could not read this launch link. Please press Play again from the website.";
constexpr const char* kStartFailedMessage =
    "Zandrel could not start the Player. Try reinstalling the Launcher from the website.";

// The launcher's folder with its trailing '/'; empty when the launcher's path
// is unknown or has no '/'.
std::string launcherDirectory() {
    const std::string path = platform::modulePath();
    const std::size_t slash = path.find_last_of('/');
    // The '/' is kept, so "/opt/zandrel/zanlauncher" gives "/opt/zandrel/" and callers append file
    // names directly.
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The first line of "site.txt" beside the launcher; empty when it cannot be read.
std::string siteLine() {
    const std::string directory = launcherDirectory();
    if (directory.empty()) return "";
    std::ifstream file(directory + "site.txt");
    std::string line;
    std::getline(file, line);
    return line;
}

// The site address for the update check: trailing '\r', ' ' and '/' removed.
std::string trimmedSite() {
    // The updater appends paths that begin with '/', so a '/' left at the end here would be
    // doubled. The loop strips the three characters in whatever order they come.
    std::string site = siteLine();
    while (!site.empty() && (site.back() == '\r' || site.back() == ' ' || site.back() == '/')) site.pop_back();
    return site;
}

// Registers this launcher as the handler of play links; what could not be
// written, and why, goes to standard error.
int registerScheme() {
    const std::string path = platform::modulePath();
    // An empty failure text means success; an unknown path skips the registration and is reported
    // in the same way as a failed one.
    const std::string failure = path.empty() ? "the launcher's own path is unknown"
                                             : platform::registerUrlScheme("zandrel-player", "Zandrel Player", path);
    if (!failure.empty()) {
        std::fprintf(stderr, "could not register zandrel-player://: %s\n", failure.c_str());
        return 1;
    }
    std::printf("registered zandrel-player:// for this user\n");
    return 0;
}

int openSite() {
    const std::string line = siteLine();
    // Only a web address goes to the browser. An empty line, as a missing site.txt gives, ends in
    // the usage text and exit code 1.
    if (line.starts_with("https://") || line.starts_with("http://")) {
        platform::openInBrowser(line);
        return 0;
    }
    std::printf("usage: zanlauncher --register | <zandrel-player://...> [--dry]\n");
    return 1;
}

int reject(const std::string& logLine, bool dryRun) {
    launcherLog(logLine);
    // A dry run still writes the log line and still returns 1; it only leaves out the message box,
    // which would wait for a user.
    if (!dryRun) platform::showErrorMessage("Zandrel", kBadLinkMessage);
    return 1;
}

int startClient(const PlayLink& link) {
    const std::string directory = launcherDirectory();
    if (directory.empty()) return 1;
    const std::string client = directory + "zanplayer";
    // spawnDetached returns 0 on success, so the branch is entered only with an error number to
    // log.
    if (const int error = platform::spawnDetached(client, clientArguments(link), directory)) {
        launcherLog("could not start zanplayer, error " + std::to_string(error));
        platform::showErrorMessage("Zandrel", kStartFailedMessage);
        return 1;
    }
    launcherLog("started zanplayer");
    return 0;
}

int handleLink(const std::string& argument, bool dryRun) {
    const std::string link = normalizeLaunchUrl(argument);
    // Logged before the check, so that a rejected link leaves its trace too, followed by the
    // reason from reject.
    launcherLog(launchLogLine(link));
    const PlayLink play = checkPlayLink(link);
    if (play.fault == "url") return reject("rejected: not a play URL", dryRun);
    if (play.fault == "api") {
        std::fprintf(stderr, "invalid api\n");
        return 1;
    }
    if (!play.fault.empty()) return reject("rejected: invalid or missing " + play.fault, dryRun);
    if (dryRun) {
        // at() cannot throw here: an empty fault means that checkPlayLink found both host and
        // port.
        std::printf("Valid launch request for %s:%s\n", play.query.at("host").c_str(), play.query.at("port").c_str());
        return 0;
    }
    return startClient(play);
}

}  // namespace

int launcherMain(const std::vector<std::string>& args) {
    // Comes before the update check, so that registration needs neither site.txt nor a network
    // connection.
    if (!args.empty() && args[0] == "--register") return registerScheme();
    // True means that an installer is running and will start the launcher again with these
    // arguments; going on would handle the same link twice.
    if (zanupdate::run(trimmedSite(), "Launcher", args)) return 0;
    if (args.empty()) return openSite();
    return handleLink(args[0], args.size() >= 2 && args[1] == "--dry");
}

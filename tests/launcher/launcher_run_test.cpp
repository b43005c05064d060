// The launcher program as the browser starts it: a copy of the built
// zanlauncher in an installed folder, with a stand-in client beside it that
// records how it was started. No site is configured, so no update check
// reaches the network.
#include "tests/launcher/launcher_sandbox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using testing::ElementsAre;

const std::string kBadLink = "Zandrel could not read this launch link. Please press Play again from the website.\n";
const std::string kStartFailed = "Zandrel could not start the Player. Try reinstalling the Launcher from the website.\n";

class LauncherRun : public testing::Test {
protected:
    LauncherRun() {
        sandbox.installLauncher(ZAN_LAUNCHER);
        sandbox.installClient();
    }

    ProgramResult launch(const std::vector<std::string>& args) { return runProgram(sandbox.launcherPath(), args); }
    std::string client() const { return sandbox.installFolder() + "zanplayer"; }

    LauncherSandbox sandbox;
};

struct LinkCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string out;
    std::string err;
    std::vector<std::string> log;
};

void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.name;
}

class LauncherLinks : public LauncherRun, public testing::WithParamInterface<LinkCase> {};

TEST_P(LauncherLinks, ExitLogAndOutputFollowTheLink) {
    const LinkCase& c = GetParam();
    const ProgramResult result = launch(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(sandbox.logLines(), c.log);
    EXPECT_FALSE(recordOf(client())) << "the client must not be started";
}

const std::string kValid = "zandrel-player://play?ticket=T0pS3cret&host=10.0.0.5&port=7400&job=job-1";
const std::string kLaunchLine = "launch: zandrel-player://play";

INSTANTIATE_TEST_SUITE_P(
    Cases, LauncherLinks,
    testing::Values(
        LinkCase{"DryRun", {kValid, "--dry"}, 0, "Valid launch request for 10.0.0.5:7400\n", "", {kLaunchLine}},
        LinkCase{"DryRunOfAQuotedLinkWithCapitalScheme",
                 {" \"ZANDREL-PLAYER://play/?job=j&port=1&host=h&ticket=t#frag\" ", "--dry"}, 0,
                 "Valid launch request for h:1\n", "", {kLaunchLine}},
        LinkCase{"NotAPlayLink", {"zandrel-player://PLAY?ticket=t"}, 1, "", kBadLink,
                 {"launch: zandrel-player://PLAY", "rejected: not a play URL"}},
        LinkCase{"NotAPlayLinkDry", {"https://example.test/x?ticket=t", "--dry"}, 1, "", "",
                 {"launch: https://example.test/x", "rejected: not a play URL"}},
        LinkCase{"DryAsFirstArgument", {"--dry", kValid}, 1, "", kBadLink,
                 {"launch: --dry", "rejected: not a play URL"}},
        LinkCase{"LeadingTab", {"\t" + kValid, "--dry"}, 1, "", "",
                 {"launch: \tzandrel-player://play", "rejected: not a play URL"}},
        LinkCase{"MissingTicket", {"zandrel-player://play?host=h&port=1&job=j"}, 1, "", kBadLink,
                 {kLaunchLine, "rejected: invalid or missing ticket"}},
        LinkCase{"EmptyPort", {"zandrel-player://play?ticket=t&host=h&port=&job=j", "--dry"}, 1, "", "",
                 {kLaunchLine, "rejected: invalid or missing port"}},
        LinkCase{"HostWithEscapedSpace", {"zandrel-player://play?ticket=t&host=a%20b&port=1&job=j"}, 1, "",
                 kBadLink, {kLaunchLine, "rejected: invalid or missing host"}},
        LinkCase{"JobWithZeroByte", {"zandrel-player://play?ticket=t&host=h&port=1&job=%zz", "--dry"}, 1, "", "",
                 {kLaunchLine, "rejected: invalid or missing job"}},
        LinkCase{"FirstFailingKeyWins", {"zandrel-player://play?job=;&host=;"}, 1, "", kBadLink,
                 {kLaunchLine, "rejected: invalid or missing ticket"}},
        // A bad api is reported only on standard error, dry run or not.
        LinkCase{"BadApi", {kValid + "&api=http://x/?a=1"}, 1, "", "invalid api\n", {kLaunchLine}},
        LinkCase{"BadApiDry", {kValid + "&api=a+b", "--dry"}, 1, "", "invalid api\n", {kLaunchLine}},
        // No spelling of the ticket's key carries the ticket into the log.
        LinkCase{"EncodedTicketKey", {"zandrel-player://play?%74icket=T0pS3cret&host=h&port=1&job=j", "--dry"}, 0,
                 "Valid launch request for h:1\n", "", {kLaunchLine}},
        LinkCase{"NoQuery", {"zandrel-player://play"}, 1, "", kBadLink,
                 {kLaunchLine, "rejected: not a play URL"}},
        // A link whose ticket comes before any '?' is cut before the ticket.
        LinkCase{"TicketBeforeTheQuery", {"zandrel-player://play&ticket=T0pS3cret&host=h&port=1&job=j", "--dry"},
                 1, "", "", {"launch: zandrel-player://play&", "rejected: not a play URL"}},
        LinkCase{"CapitalTicketBeforeTheQuery", {"zandrel-player://play&TICKET=T0pS3cret?host=h", "--dry"}, 1, "",
                 "", {"launch: zandrel-player://play&", "rejected: not a play URL"}}),
    [](const testing::TestParamInfo<LinkCase>& info) { return info.param.name; });

TEST_F(LauncherRun, StartsTheClientWithTheLinkValues) {
    const ProgramResult result =
        launch({kValid + "&api=https://api.example.test:8443/v1&extra=ignored", "--not-dry", "more"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_THAT(sandbox.logLines(), ElementsAre(kLaunchLine, "started zanplayer"));
    const auto record = awaitRecordOf(client());
    ASSERT_TRUE(record);
    const std::string folder = sandbox.installFolder();
    EXPECT_THAT(*record, ElementsAre(folder.substr(0, folder.size() - 1), "--ticket", "T0pS3cret", "--host",
                                     "10.0.0.5", "--port", "7400", "--job", "job-1", "--api",
                                     "https://api.example.test:8443/v1"));
}

TEST_F(LauncherRun, EmptyApiLeavesTheApiOptionWithoutValue) {
    ASSERT_EQ(launch({"zandrel-player://play?ticket=t&host=h&port=1&job=j&api="}).exitCode, 0);
    const auto record = awaitRecordOf(client());
    ASSERT_TRUE(record);
    EXPECT_THAT(std::vector<std::string>(record->begin() + 1, record->end()),
                ElementsAre("--ticket", "t", "--host", "h", "--port", "1", "--job", "j", "--api"));
}

TEST_F(LauncherRun, MissingClientIsReported) {
    std::remove(client().c_str());
    const ProgramResult result = launch({kValid});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, kStartFailed);
    EXPECT_THAT(sandbox.logLines(), ElementsAre(kLaunchLine, "could not start zanplayer, error 2"));
}

TEST_F(LauncherRun, WithoutArgumentsOpensTheSiteAsWritten) {
    const std::string opener = sandbox.installBrowserOpener();
    writeFile(sandbox.installFolder() + "site.txt", "https://play.example.test/ \nsecond line\n");
    const ProgramResult result = launch({});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "");
    const auto record = awaitRecordOf(opener);
    ASSERT_TRUE(record);
    EXPECT_THAT(std::vector<std::string>(record->begin() + 1, record->end()),
                ElementsAre("https://play.example.test/ "));
}

TEST_F(LauncherRun, WithoutArgumentsOrSitePrintsUsage) {
    const std::string opener = sandbox.installBrowserOpener();
    for (const char* site : {"", "ftp://play.example.test\n", " https://play.example.test\n"}) {
        if (*site) writeFile(sandbox.installFolder() + "site.txt", site);
        const ProgramResult result = launch({});
        EXPECT_EQ(result.exitCode, 1) << site;
        EXPECT_EQ(result.out, "usage: zanlauncher --register | <zandrel-player://...> [--dry]\n") << site;
    }
    EXPECT_FALSE(recordOf(opener));
    EXPECT_TRUE(sandbox.logLines().empty());
}

TEST_F(LauncherRun, RegisterWritesTheDesktopEntryAndKeepsOtherAssociations) {
    const std::string mimeApps = sandbox.root() + "/config/mimeapps.list";
    writeFile(mimeApps,
              "[Added Associations]\n"
              "x-scheme-handler/zandrel-player=other.desktop;\n"
              "[Default Applications]\n"
              "text/html=browser.desktop\n"
              "x-scheme-handler/zandrel-player = old.desktop\n"
              "x-scheme-handler/zandrel-player-beta=beta.desktop\n");
    for (int run = 0; run < 2; ++run) {
        const ProgramResult result = launch({"--register", "--dry"});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, "registered zandrel-player:// for this user\n");
    }
    EXPECT_EQ(readFile(sandbox.root() + "/data/applications/zandrel-player.desktop"),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Zandrel Player\n"
              "NoDisplay=true\n"
              "MimeType=x-scheme-handler/zandrel-player;\n"
              "Exec=\"" + sandbox.launcherPath() + "\" %u\n");
    EXPECT_EQ(readFile(mimeApps),
              "[Added Associations]\n"
              "x-scheme-handler/zandrel-player=other.desktop;\n"
              "[Default Applications]\n"
              "text/html=browser.desktop\n"
              "x-scheme-handler/zandrel-player=zandrel-player.desktop\n"
              "x-scheme-handler/zandrel-player-beta=beta.desktop\n");
    EXPECT_TRUE(sandbox.logLines().empty());
}

TEST_F(LauncherRun, RegisterCreatesMissingFilesAndQuotesThePath) {
    // A folder name with characters that the Exec line must escape.
    const std::string odd = sandbox.root() + "/apps/My \"Games\" $50%";
    mkdir(odd.c_str(), 0700);
    copyExecutable(ZAN_LAUNCHER, odd + "/zanlauncher");
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
    ASSERT_EQ(runProgram(odd + "/zanlauncher", {"--register"}).exitCode, 0);
    EXPECT_THAT(readFile(sandbox.root() + "/home/.local/share/applications/zandrel-player.desktop"),
                testing::HasSubstr("\nExec=\"" + sandbox.root() + "/apps/My \\\\\"Games\\\\\" \\\\$50%%/zanlauncher\" %u\n"));
    EXPECT_EQ(readFile(sandbox.root() + "/home/.config/mimeapps.list"),
              "[Default Applications]\nx-scheme-handler/zandrel-player=zandrel-player.desktop\n");
}

int permissionsOf(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return -1;
    return static_cast<int>(info.st_mode & 0777);
}

TEST_F(LauncherRun, RegisterKeepsThePermissionsOfFilesThatWereThere) {
    const std::string mimeApps = sandbox.root() + "/config/mimeapps.list";
    const std::string desktop = sandbox.root() + "/data/applications/zandrel-player.desktop";
    mkdir((sandbox.root() + "/data/applications").c_str(), 0700);
    writeFile(mimeApps, "[Default Applications]\ntext/html=browser.desktop\n");
    writeFile(desktop, "[Desktop Entry]\n");
    chmod(mimeApps.c_str(), 0640);
    chmod(desktop.c_str(), 0604);
    ASSERT_EQ(launch({"--register"}).exitCode, 0);
    EXPECT_EQ(permissionsOf(mimeApps), 0640);
    EXPECT_EQ(permissionsOf(desktop), 0604);
}

TEST_F(LauncherRun, RegisterCreatesFilesThatAllMayRead) {
    const mode_t previousMask = umask(022);
    const ProgramResult result = launch({"--register"});
    umask(previousMask);
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(permissionsOf(sandbox.root() + "/config/mimeapps.list"), 0644);
    EXPECT_EQ(permissionsOf(sandbox.root() + "/data/applications/zandrel-player.desktop"), 0644);
}

TEST_F(LauncherRun, RegisterLeavesOneHandlerWhereTheKeyWasTwice) {
    const std::string mimeApps = sandbox.root() + "/config/mimeapps.list";
    writeFile(mimeApps,
              "[Default Applications]\n"
              "x-scheme-handler/zandrel-player=old.desktop\n"
              "text/html=browser.desktop\n"
              "x-scheme-handler/zandrel-player=older.desktop\n"
              "[Added Associations]\n"
              "x-scheme-handler/zandrel-player=other.desktop;\n"
              "[Default Applications]\n"
              "x-scheme-handler/zandrel-player = oldest.desktop\n");
    ASSERT_EQ(launch({"--register"}).exitCode, 0);
    EXPECT_EQ(readFile(mimeApps),
              "[Default Applications]\n"
              "x-scheme-handler/zandrel-player=zandrel-player.desktop\n"
              "text/html=browser.desktop\n"
              "[Added Associations]\n"
              "x-scheme-handler/zandrel-player=other.desktop;\n"
              "[Default Applications]\n");
}

TEST_F(LauncherRun, RegisterWithoutAHomeFolderReportsFailure) {
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) unsetenv(name);
    const ProgramResult result = launch({"--register"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
}

}  // namespace

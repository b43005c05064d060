// The launcher program as the browser starts it: a copy of the built
// zanlauncher in an installed folder, with a stand-in client beside it that
// records how it was started; its registration, and the desktop's openers
// (xdg-open, gio) starting it for a link. No site is configured, so no update
// check reaches the network.
#include "tests/launcher/launcher_sandbox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <sys/stat.h>

namespace {

using testing::ElementsAre;

// Ends in a newline because the tests compare the launcher's whole standard error with it. For a
// link that is no play URL or lacks a value, a dry run prints nothing instead.
const std::string kBadLink = "Zandrel could not read this launch link. Please press Play again from the website.\n";
const std::string kStartFailed = "Zandrel could not start the Player. Try reinstalling the Launcher from the website.\n";

// GoogleTest builds a new fixture for each test, so a test starts without the logs and records of
// the one before. The sandbox member is constructed first, so the environment already points into
// the temporary folder when the programs are copied.
class LauncherRun : public testing::Test {
protected:
    LauncherRun() {
        sandbox.installLauncher(ZAN_LAUNCHER);
        sandbox.installClient();
    }

    // Returns once the launcher itself has ended. The client it starts goes on in the background,
    // so a test that expects one reads its record with awaitRecordOf.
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

// Each case is a dry run or a link the launcher turns down, which is why a record beside the
// client is wrong here. A valid link without --dry belongs in the tests further down.
TEST_P(LauncherLinks, ExitLogAndOutputFollowTheLink) {
    const LinkCase& c = GetParam();
    const ProgramResult result = launch(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(sandbox.logLines(), c.log);
    EXPECT_FALSE(recordOf(client())) << "the client must not be started";
}

// Ends in the job value, so a case can add a key by appending "&api=...". kLaunchLine is the same
// link cut at the '?', which keeps T0pS3cret out of the log.
const std::string kValid = "zandrel-player://play?ticket=T0pS3cret&host=10.0.0.5&port=7400&job=job-1";
const std::string kLaunchLine = "launch: zandrel-player://play";

// Outer spaces and quotes, a capital scheme, a slash after play and a fragment are accepted, and
// the second case still logs the plain kLaunchLine. A leading tab is not stripped, and PLAY in
// capitals is not play. With --dry in front, --dry itself is taken as the link. The ticket is
// checked first: job=;&host=; has two bad values and no ticket, and the log names the ticket. An
// escaped key is decoded, so %74icket counts as ticket. The case names become test names, so they
// hold only letters and digits.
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

// The unknown key extra and the arguments --not-dry and more have no effect: the client gets the
// five known values of the link and nothing else.
TEST_F(LauncherRun, StartsTheClientWithTheLinkValues) {
    const ProgramResult result =
        launch({kValid + "&api=https://api.example.test:8443/v1&extra=ignored", "--not-dry", "more"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_THAT(sandbox.logLines(), ElementsAre(kLaunchLine, "started zanplayer"));
    const auto record = awaitRecordOf(client());
    ASSERT_TRUE(record);
    // The recorder's first entry is its working folder without a trailing slash, while
    // installFolder ends in one. The client must have been started in the launcher's folder.
    const std::string folder = sandbox.installFolder();
    EXPECT_THAT(*record, ElementsAre(folder.substr(0, folder.size() - 1), "--ticket", "T0pS3cret", "--host",
                                     "10.0.0.5", "--port", "7400", "--job", "job-1", "--api",
                                     "https://api.example.test:8443/v1"));
}

// An empty api still gives the client --api, as the last argument with nothing after it. The
// openers' test expects the same for a link with no api key at all.
TEST_F(LauncherRun, EmptyApiLeavesTheApiOptionWithoutValue) {
    ASSERT_EQ(launch({"zandrel-player://play?ticket=t&host=h&port=1&job=j&api="}).exitCode, 0);
    const auto record = awaitRecordOf(client());
    ASSERT_TRUE(record);
    EXPECT_THAT(std::vector<std::string>(record->begin() + 1, record->end()),
                ElementsAre("--ticket", "t", "--host", "h", "--port", "1", "--job", "j", "--api"));
}

// The link itself is good, so its launch line is logged before the start fails. Error 2 is ENOENT,
// no such file.
TEST_F(LauncherRun, MissingClientIsReported) {
    std::remove(client().c_str());
    const ProgramResult result = launch({kValid});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, kStartFailed);
    EXPECT_THAT(sandbox.logLines(), ElementsAre(kLaunchLine, "could not start zanplayer, error 2"));
}

// Only the first line of site.txt counts, and it is passed on unchanged, with the space after the
// slash. The opener must be installed before the launch, because the launcher inherits the PATH
// that installBrowserOpener changes.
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

// A missing site.txt, an ftp address and an address after a leading space all lead to the usage
// text on standard output and exit code 1.
TEST_F(LauncherRun, WithoutArgumentsOrSitePrintsUsage) {
    const std::string opener = sandbox.installBrowserOpener();
    for (const char* site : {"", "ftp://play.example.test\n", " https://play.example.test\n"}) {
        // The empty string stands for no file at all, so it must come first, before a site.txt has
        // been written.
        if (*site) writeFile(sandbox.installFolder() + "site.txt", site);
        const ProgramResult result = launch({});
        EXPECT_EQ(result.exitCode, 1) << site;
        EXPECT_EQ(result.out, "usage: zanlauncher --register | <zandrel-player://...> [--dry]\n") << site;
    }
    EXPECT_FALSE(recordOf(opener));
    EXPECT_TRUE(sandbox.logLines().empty());
}

// The key is replaced only under Default Applications and only where it matches in full: the -beta
// key begins with the same text and stays, as does the line under Added Associations. The old
// line's spaces around '=' are not kept.
TEST_F(LauncherRun, RegisterWritesTheDesktopEntryAndKeepsOtherAssociations) {
    const std::string mimeApps = sandbox.root() + "/config/mimeapps.list";
    writeFile(mimeApps,
              "[Added Associations]\n"
              "x-scheme-handler/zandrel-player=other.desktop;\n"
              "[Default Applications]\n"
              "text/html=browser.desktop\n"
              "x-scheme-handler/zandrel-player = old.desktop\n"
              "x-scheme-handler/zandrel-player-beta=beta.desktop\n");
    // The second run finds the files the first one wrote and must add no second entry. A --dry
    // after --register does not hold back the writing.
    for (int run = 0; run < 2; ++run) {
        const ProgramResult result = launch({"--register", "--dry"});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, "registered zandrel-player:// for this user\n");
    }
    // The path is expected bare, which relies on the temporary folder's own path having no
    // character that needs quotes or doubling.
    EXPECT_EQ(readFile(sandbox.root() + "/data/applications/zandrel-player.desktop"),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Zandrel Player\n"
              "NoDisplay=true\n"
              "MimeType=x-scheme-handler/zandrel-player;\n"
              "Exec=" + sandbox.launcherPath() + " %u\n");
    EXPECT_EQ(readFile(mimeApps),
              "[Added Associations]\n"
              "x-scheme-handler/zandrel-player=other.desktop;\n"
              "[Default Applications]\n"
              "text/html=browser.desktop\n"
              "x-scheme-handler/zandrel-player=zandrel-player.desktop\n"
              "x-scheme-handler/zandrel-player-beta=beta.desktop\n");
    EXPECT_TRUE(sandbox.logLines().empty());
}

// Without the two XDG variables the launcher falls back to .local/share and .config under HOME.
// The sandbox's home folder starts out empty, so the folders on the way must be created too.
TEST_F(LauncherRun, RegisterCreatesMissingFilesInTheHomeFolder) {
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
    ASSERT_EQ(launch({"--register"}).exitCode, 0);
    EXPECT_THAT(readFile(sandbox.root() + "/home/.local/share/applications/zandrel-player.desktop"),
                testing::HasSubstr("\nExec=" + sandbox.launcherPath() + " %u\n"));
    EXPECT_EQ(readFile(sandbox.root() + "/home/.config/mimeapps.list"),
              "[Default Applications]\nx-scheme-handler/zandrel-player=zandrel-player.desktop\n");
}

// The launcher's folder (under the sandbox's "apps") and the Exec line that
// starts it: the path stands bare, with '%' doubled, unless it holds a
// character that only quotes may hold.
struct ExecCase {
    std::string folder;
    std::string exec;
};

// Two layers of escaping meet here. Inside quotes, a backslash goes before a quotation mark, a
// dollar sign or a backslash; then each backslash is doubled, as in other string values of a
// desktop entry. So back\slash becomes back\\slash and then back\\\\slash in the file, which the
// C++ literal doubles once more. A tab is written as \t, and an apostrophe forces the quotes but
// is not escaped.
TEST_F(LauncherRun, RegisterQuotesTheLaunchersPathOnlyWhenItMust) {
    const std::string apps = sandbox.root() + "/apps/";
    const ExecCase cases[] = {
        {"Zandrel-1.0_beta+2", apps + "Zandrel-1.0_beta+2/zanlauncher"},
        {"50%", apps + "50%%/zanlauncher"},
        {"My Games", "\"" + apps + "My Games/zanlauncher\""},
        {"tab\there", "\"" + apps + "tab\\there/zanlauncher\""},
        {"My \"Games\" $50%", "\"" + apps + "My \\\\\"Games\\\\\" \\\\$50%%/zanlauncher\""},
        {"a'b", "\"" + apps + "a'b/zanlauncher\""},
        {"back\\slash", "\"" + apps + "back\\\\\\\\slash/zanlauncher\""},
    };
    const std::string desktop = sandbox.root() + "/data/applications/zandrel-player.desktop";
    for (const ExecCase& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string folder = apps + c.folder;
        mkdir(folder.c_str(), 0700);
        // The launcher registers the path it is run from, so each case needs a copy in its own
        // folder.
        copyExecutable(ZAN_LAUNCHER, folder + "/zanlauncher");
        ASSERT_EQ(runProgram(folder + "/zanlauncher", {"--register"}).exitCode, 0);
        EXPECT_THAT(readFile(desktop), testing::HasSubstr("\nExec=" + c.exec + " %u\n"));
        const ProgramResult check = runProgram(programOnPath("desktop-file-validate"), {desktop});
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    }
}

// A play link opened the way a browser hands it over, by the desktop's
// opener, reaches the registered launcher, which starts the client beside it.
struct OpenerCase {
    const char* name;
    std::string folder;                // the launcher's folder under "apps"
    std::vector<std::string> opener;  // the opener and its arguments before the link
};

void PrintTo(const OpenerCase& c, std::ostream* os) {
    *os << c.name;
}

class LinkOpeners : public LauncherRun, public testing::WithParamInterface<OpenerCase> {};

// Works with copies in the case's own folder, so the pair that the fixture installed takes no part
// and the record must turn up beside the registered launcher.
TEST_P(LinkOpeners, StartTheRegisteredLauncher) {
    const OpenerCase& c = GetParam();
    const std::string folder = sandbox.root() + "/apps/" + c.folder;
    std::filesystem::create_directories(folder);
    copyExecutable(ZAN_LAUNCHER, folder + "/zanlauncher");
    copyExecutable(ZAN_ARGV_RECORDER, folder + "/zanplayer");
    ASSERT_EQ(runProgram(folder + "/zanlauncher", {"--register"}).exitCode, 0);

    std::vector<std::string> args(c.opener.begin() + 1, c.opener.end());
    args.push_back("zandrel-player://play?ticket=t&host=h&port=1&job=j");
    // No desktop is named, so xdg-open takes its generic way, which looks
    // for the scheme's handler only when a display is named; the stand-in
    // client opens no window, so the display need not exist.
    Environment desktop{{"DISPLAY", ":65535"}, {"BROWSER", std::nullopt}, {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}};
    // xdg-open tells desktops apart by such variables, so one left from the session that runs the
    // tests could take it off its generic way.
    for (const char* name : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                             "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "LXQT_SESSION_CONFIG"})
        desktop[name] = std::nullopt;
    ChildProcess opener(programOnPath(c.opener[0]), args, desktop);
    ASSERT_TRUE(opener.wait(std::chrono::seconds(60)));
    EXPECT_EQ(opener.exitCode(), 0) << opener.out() << opener.err();
    const auto record = awaitRecordOf(folder + "/zanplayer");
    ASSERT_TRUE(record) << opener.out() << opener.err();
    EXPECT_THAT(*record, ElementsAre(folder, "--ticket", "t", "--host", "h", "--port", "1", "--job", "j", "--api"));
}

// xdg-open's generic way (xdg-utils 1.1.3) cuts the Exec line at the first
// space, so no launcher in a folder with a space can be started that way.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkOpeners,
    testing::Values(OpenerCase{"PlainPathThroughXdgOpen", "Zandrel", {"xdg-open"}},
                    OpenerCase{"PlainPathThroughGio", "Zandrel", {"gio", "open"}},
                    OpenerCase{"PathWithASpaceThroughGio", "My Games", {"gio", "open"}}),
    [](const testing::TestParamInfo<OpenerCase>& info) { return info.param.name; });

// Gives only the nine permission bits. A failed stat gives -1, which equals no mode, so a missing
// file fails the comparison.
int permissionsOf(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return -1;
    return static_cast<int>(info.st_mode & 0777);
}

// The two modes differ from each other and from the 0644 that the next test expects for new files,
// so a file replaced by a fresh one would show.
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

// The launcher inherits the umask of this process, so it is fixed at 022 for the run: 0666 without
// the bits of 022 is 0644.
TEST_F(LauncherRun, RegisterCreatesFilesThatAllMayRead) {
    const mode_t previousMask = umask(022);
    const ProgramResult result = launch({"--register"});
    // Restored before the assertion, which returns from the test when it fails and would leave the
    // mask set for later tests.
    umask(previousMask);
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(permissionsOf(sandbox.root() + "/config/mimeapps.list"), 0644);
    EXPECT_EQ(permissionsOf(sandbox.root() + "/data/applications/zandrel-player.desktop"), 0644);
}

// The first matching line is rewritten where it stands and the later ones go, including the one in
// the second Default Applications group, whose heading stays behind empty.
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

// What could not be written, and why, is said on standard error. Each case
// has folders of its own (under the given base folder) and arranges a fault
// there.
TEST_F(LauncherRun, RegisterFailuresNameThePathAndTheReason) {
    const std::string prefix = "could not register zandrel-player://: ";
    struct Case {
        const char* name;
        std::function<void(const std::string& base)> arrange;
        std::function<std::string(const std::string& base)> err;
    };
    // The first two faults come from the file system: a plain file named data leaves no room for
    // data/applications (ENOTDIR), and a folder named mimeapps.list cannot be written as a file
    // (EISDIR).
    const Case cases[] = {
        {"DataFolderIsAFile", [](const std::string& base) { writeFile(base + "/data", ""); },
         [&](const std::string& base) { return prefix + base + "/data/applications: Not a directory\n"; }},
        {"MimeAppsListIsAFolder",
         [](const std::string& base) { std::filesystem::create_directories(base + "/config/mimeapps.list"); },
         [&](const std::string& base) { return prefix + base + "/config/mimeapps.list: Is a directory\n"; }},
        {"NoHomeFolder",
         [](const std::string&) {
             // The loop sets the two XDG variables again but not HOME, so a case placed after this
             // one would run without it.
             for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) unsetenv(name);
         },
         [&](const std::string&) {
             return prefix + "no folder for the files: neither XDG_DATA_HOME nor HOME is set\n";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = sandbox.root() + "/" + c.name;
        std::filesystem::create_directories(base);
        // Set before arrange runs, because the last case takes the variables away again.
        setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
        c.arrange(base);
        const ProgramResult result = launch({"--register"});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err(base));
    }
}

}  // namespace
